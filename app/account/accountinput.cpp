/*
 * Checks the fields in list order, so the earliest empty one wins; the passwords are compared only
 * when none is empty.
 */
#include "accountinput.h"

QString accountInputProblem(std::initializer_list<RequiredField> required, const QString &password,
                            const QString &confirm)
{
    for (const RequiredField &field : required)
        if (field.text.isEmpty())
            return field.emptyNotice;
    if (password != confirm)
        return QStringLiteral("两次输入密码不一致！");
    return QString();
}
