#pragma once

#include "batchtask.h"
#include "projectitem.h"
#include "recognitionjob.h"

#include <QMetaType>
#include <QThread>

#include <atomic>

Q_DECLARE_METATYPE(ProjectItem)

// Runs one media row of the task table per start: the cloud job into a list
// of its own, then "%1.srt" and "%1.qvpro" beside the media. The project-list
// entry goes to the GUI thread with signal_projectReady.
class BatchThread : public QThread
{
    Q_OBJECT
public:
    explicit BatchThread(QObject *parent = nullptr);

    // GUI thread, while idle: copies the row, the job kind, the login and the
    // zoom factor the job will use. False while a row still runs.
    bool setTask(const BatchTask &task, bool recognition);
    void setJobDriver(SrtJobDriver driver);

    const BatchTask &task() const { return m_task; }
    // After finished(): why the last row failed, empty when its files were
    // written or it stopped.
    QString failure() const { return m_failure; }
    // After finished(): the row was stopped (requestInterruption) before its
    // audio was sent.
    bool stopped() const { return m_stopped; }
    // The job has begun to send the audio: from there on it runs to its end.
    bool audioSent() const { return m_audioSent; }
    // The library's status code of that failure; 0 when the job succeeded
    // and the files could not be written.
    int failureCode() const { return m_failureCode; }
    bool recognition() const { return m_input.recognition; }

    // Worker thread: turns a progress record into signal_noticeBatchProgress.
    void reportProgress(SrtProgressInfo *info);

signals:
    // number: the row position (number - 1) the row had when it started.
    void signal_noticeBatchProgress(int number, int pos, int total, QString strText);
    void signal_projectReady(ProjectItem item);

protected:
    void run() override;

private:
    BatchTask m_task;
    int m_row = 0;
    SrtJobInput m_input;
    double m_zoomFactor = 1.0;
    SrtJobDriver m_driver;
    QString m_failure = QStringLiteral("任务未完成");
    bool m_stopped = false;
    std::atomic_bool m_audioSent{false};
    int m_failureCode = 0;
};

// Handed to the job driver with the running BatchThread as owner.
int batchProgressCallback(SrtProgressInfo *info);
