/*
 * Writes the reason to standard error before asking the dialog, and returns 1 whatever the user
 * answers there.
 */
#include "startrefusal.h"

#include "userdialogs.h"

#include <cstdio>

int refuseStart(const QString &reason)
{
    std::fprintf(stderr, "quvexa: %s\n", reason.toUtf8().constData());
    std::fflush(stderr);
    Question question = Question::notice(reason + QStringLiteral("\n程序无法启动，将退出。"));
    question.title = QStringLiteral("无法启动");
    question.size = QSize(562, 200);
    question.selectableText = true;
    userDialogs().ask(nullptr, question);
    return 1;
}
