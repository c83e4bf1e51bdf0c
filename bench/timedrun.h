#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <cstdio>

// Runs a program to its end and returns the wall time in ms; its output is
// dropped and a failure is reported on stderr.
inline double timedRun(const QString &program, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().right(300).constData());
    return timer.nsecsElapsed() / 1e6;
}
