/*
 * Gives GUI tests a message handler that collects warnings and aborts on connection warnings,
 * helpers that run the event loop until requests finish or a quit is carried through, and ways to
 * reset or read the program's global editor state. The handler fills a list under a lock, and
 * countWarnings reads it under the same lock. Nothing is collected until failOnConnectWarnings has
 * installed the handler.
 */
#include "guitestsupport.h"

#include "accountrequests.h"
#include "appstate.h"
#include "subtitledocument.h"

#include <QTest>

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler s_previousHandler = nullptr;
// Warnings come from worker threads as well as the GUI thread.
QMutex s_warningsLock;
QList<QByteArray> s_warnings;

void checkingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        const QMutexLocker locker(&s_warningsLock);
        s_warnings.append(message.toUtf8());
    }
    // Passing the message on before the abort lets the usual output show it too.
    if (s_previousHandler)
        s_previousHandler(type, context, message);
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
    // A second call gets checkingHandler itself back; storing that would make the handler call
    // itself without end.
    if (previous != checkingHandler)
        s_previousHandler = previous;
}

int countWarnings(const char *prefix)
{
    int count = 0;
    const QMutexLocker locker(&s_warningsLock);
    for (const QByteArray &warning : qAsConst(s_warnings)) {
        if (warning.startsWith(prefix))
            ++count;
    }
    return count;
}

bool waitForAccountRequests(int timeoutMs)
{
    return QTest::qWaitFor([] { return accountRequestsPending() == 0; }, timeoutMs);
}

bool closeAsksToQuit(const std::function<void()> &close)
{
    bool quitAsked = false;
    QEventLoop loop;
    // The zero timer delays close() until loop.exec() is running, so a loop already stopped right
    // after close() means that a quit was asked.
    QTimer::singleShot(0, &loop, [&] {
        close();
        // QCoreApplication::quit() ends every running loop: this one too.
        quitAsked = !loop.isRunning();
        // Without a quit from close(), this is what lets exec() return.
        loop.quit();
    });
    loop.exec();
    if (quitAsked) {
        // quit() also keeps every later loop from running until exec() has
        // ended once; that end says aboutToQuit, as the program's end does.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    return quitAsked;
}

void clearEditorState()
{
    g_taskRunning = false;
    setMediaOpened(false);
    g_mediaPath.clear();
    g_currentProjectPath.clear();
    subtitleDocument().replace(DocumentContent(), SubtitleDocument::Saved::Yes);
}

QVector<SubtitleLine> documentProjectLines()
{
    // Held for the whole copy, so the entries can't change halfway under other holders of the
    // mutex.
    QMutexLocker lock(&g_srtEntriesMutex);
    QVector<SubtitleLine> lines;
    lines.reserve(g_srtEntries.size());
    for (const SrtEntry &entry : qAsConst(g_srtEntries))
        lines.append(projectLineOf(entry));
    return lines;
}
