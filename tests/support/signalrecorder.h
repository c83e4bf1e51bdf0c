#pragma once

// Records a signal's emissions, like QSignalSpy, but through a queued
// connection: a signal emitted on a worker thread is recorded on the thread
// the recorder lives in (the test's), so reading the record never races the
// worker. An emission shows up once the test's event loop has run (QTRY_*).

#include <QList>
#include <QObject>
#include <QThread>
#include <QVariant>

class SignalRecorder : public QObject, public QList<QList<QVariant>>
{
public:
    template <typename Sender, typename... Args>
    SignalRecorder(const Sender *sender, void (Sender::*signal)(Args...))
    {
        connect(
            sender, signal, this, [this](Args... args) { append(QList<QVariant>{QVariant::fromValue(args)...}); },
            Qt::QueuedConnection);
    }

    // QThread::finished carries a private tag: only counted.
    SignalRecorder(const QThread *thread, decltype(&QThread::finished) signal)
    {
        connect(thread, signal, this, [this] { append(QList<QVariant>()); }, Qt::QueuedConnection);
    }
};
