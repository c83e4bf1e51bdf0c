#include "guitestsupport.h"

#include "accountrequests.h"

#include <QTest>

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler g_previousHandler = nullptr;
// Warnings come from worker threads as well as the GUI thread.
QMutex g_warningsLock;
QList<QByteArray> g_warnings;

void checkingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        const QMutexLocker locker(&g_warningsLock);
        g_warnings.append(message.toUtf8());
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    if (message.startsWith(QLatin1String("QObject::connect"))) {
        std::fprintf(stderr, "FAIL: connection warning: %s\n", qPrintable(message));
        std::fflush(stderr);
        std::abort();
    }
}

} // namespace

void failOnConnectWarnings()
{
    QtMessageHandler previous = qInstallMessageHandler(checkingHandler);
    if (previous != checkingHandler)
        g_previousHandler = previous;
}

int countWarnings(const char *prefix)
{
    int count = 0;
    const QMutexLocker locker(&g_warningsLock);
    for (const QByteArray &warning : qAsConst(g_warnings)) {
        if (warning.startsWith(prefix))
            ++count;
    }
    return count;
}

bool waitForAccountRequests(int timeoutMs)
{
    return QTest::qWaitFor([] { return accountRequestsPending() == 0; }, timeoutMs);
}
