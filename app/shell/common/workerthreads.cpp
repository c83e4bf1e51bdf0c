/*
 * Ends the application's event loop, and stops the QThreads found anywhere below a given object.
 */
#include "workerthreads.h"

#include <QCoreApplication>
#include <QThread>

void quitApplication()
{
    QCoreApplication::quit();
}

bool stopWorkerThreads(QObject *root, int waitMs)
{
    bool allStopped = true;
    const QList<QThread *> threads = root->findChildren<QThread *>();
    for (QThread *thread : threads) {
        if (!thread->isRunning())
            continue;
        // The interruption request reaches a run() that polls for it, while quit() ends a thread's
        // own event loop, so both kinds of worker are told before the wait.
        thread->requestInterruption();
        thread->quit();
        // The limit counts per thread, one after another: with waitMs 2000, three stuck threads
        // block the caller for about 6 seconds.
        if (!thread->wait(static_cast<unsigned long>(waitMs)))
            allStopped = false;
    }
    return allStopped;
}
