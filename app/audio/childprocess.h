#pragma once

#include <QProcess>

#include <sys/types.h>

// A QProcess whose child is killed when the program ends, however it ends
// (a crash or kill -9 included): the kernel sends it SIGKILL when the thread
// that started it goes. Start it from a thread that lives until the child
// has ended.
class ChildProcess : public QProcess
{
    Q_OBJECT
public:
    explicit ChildProcess(QObject *parent = nullptr);

protected:
    // Runs in the child between fork and exec.
    void setupChildProcess() override;

private:
    pid_t m_parentPid;
};
