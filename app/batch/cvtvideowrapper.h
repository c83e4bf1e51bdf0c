#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// The program's single ffmpeg conversion runner. Runs one job at a time,
// moves its row of batchQueue() (running, done, failed with ffmpeg's reason
// and its last lines, stopped) and reports on the hub:
// signal_noticeVideoConvertProgress(id, percent) while ffmpeg runs and 100
// after a normal end; signal_noticefreshTasklist() after a failure or stop.
// When a job ends, however it ends, it takes the next waiting conversion row.
// ffmpeg writes beside the output under a partial name; the file gets the
// output's name only when ffmpeg ended well and the result reads as video, so
// a stopped, failed or interrupted job leaves neither. GUI thread only.
class CvtVideoWrapper : public QObject
{
    Q_OBJECT
public:
    static CvtVideoWrapper *instance();

    // Reads the source's duration and starts ffmpeg with the arguments for
    // the task row `id`. Refused (false) while a job runs; a source or a
    // subtitle file (the row's) that cannot be read, or ffmpeg that cannot
    // start, marks the row failed.
    bool start(const QString &source, const QStringList &arguments, const QString &id);
    // While idle: starts the first waiting conversion row of the queue.
    void startNext();
    bool isRunning() const { return m_running; }
    // Kills the running ffmpeg; the row is then marked stopped, or removed when remove is set.
    void stop(bool remove);
    // Stops the running job for good, its partial file removed (the program quits).
    void abandon();
    QString taskId() const { return m_taskId; }
    int frameTotal() const { return m_frameTotal; }
    qint64 durationMs() const { return m_durationMs; }
    // The last lines ffmpeg printed (progress lines left out), after the last
    // line that named an error.
    QString lastOutput() const;

private slots:
    void slot_readResult();
    void slot_processfinished(int exitCode, QProcess::ExitStatus exitStatus);
    void slot_processError(QProcess::ProcessError error);

private:
    CvtVideoWrapper();
    void fail(const QString &reason);
    void startNextLater();
    void keepOutputLines(const QString &output);
    void reportProgress(int percent);
    void finishOutput();
    QString keepPartialOutput();
    QStringList keptLines() const;
    QString failureReason() const;
    void removePartialOutput();

    QProcess *m_process = nullptr;
    bool m_removeOnStop = false;
    bool m_stopRequested = false;
    QString m_taskId;
    int m_frameTotal = 0;
    qint64 m_durationMs = 0;
    int m_percent = -1;  // the last one reported: the bar never moves back
    bool m_subtitleUnread = false;  // ffmpeg said it could not read the subtitle text
    bool m_running = false;
    QString m_output;   // the file the user named; empty when the job writes none
    QString m_partial;  // where ffmpeg writes it until it has ended well
    QStringList m_outputLines;
    QString m_errorLine;  // the last line naming an error; encoder statistics may follow it
    QString m_partialLine;
};
