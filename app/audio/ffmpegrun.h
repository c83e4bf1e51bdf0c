#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Lets another thread follow and stop a preparation running on a worker.
struct PrepareControl
{
    // Raised to stop: the running ffmpeg is killed and nothing is made.
    std::atomic_bool cancel{false};
    // Called on the preparing thread with the share done, 0 to 100.
    std::function<void(int percent)> progress;

    // cancel, or the preparing thread was asked to stop.
    bool cancelled() const;

    // Set by a failed preparation: why, in ffmpeg's own words (the last line
    // it wrote) or ours when it could not run.
    QString failure;
};

// Follows one ffmpeg run from its log: the input's "Duration: " and the
// "time=" of the status lines.
class FfmpegProgress
{
public:
    // Takes more of the log; true when the share done changed.
    bool feed(const QByteArray &text);
    // 0.0 to 1.0; 0 until both the duration and a time were seen.
    double share() const;

private:
    QByteArray m_pending;
    double m_duration = 0;
    double m_time = 0;
};

// Runs the program ffmpeg with the arguments and waits for it; true when it
// started and exited with code 0. With a control, a cancel kills it (false)
// and its progress is reported as step (0-based) of steps.
bool runFfmpeg(const QString &ffmpeg, const QStringList &arguments, PrepareControl *control = nullptr,
               int step = 0, int steps = 1);

// Runs the argument lists as ffmpeg children side by side, started in their
// order, until every one has ended; true when all exited with code 0. A
// cancel or any failure kills the others. Together they make count steps
// from step on; progress follows the first one's log. pipe, when given, is a
// named pipe between them that is released once one of them has ended.
bool runFfmpegTogether(const QString &ffmpeg, const QList<QStringList> &runs, const QString &pipe,
                       PrepareControl *control, int step, int steps);
