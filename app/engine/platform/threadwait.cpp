#include "threadwait.h"

#include <QThread>

void runOnThreadWaiting(const std::function<void()> &work, QEventLoop::ProcessEventsFlags flags)
{
    QThread *worker = QThread::create(work);
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(flags);
    // A quit of the application ends the loop early; the work still ends.
    worker->wait();
    delete worker;
}
