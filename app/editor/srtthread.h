#pragma once

#include "recognitionjob.h"
#include "srtentry.h"

#include <QString>
#include <QThread>

#include <atomic>

// Runs one cloud job at a time into a list of its own. The GUI thread takes
// the result with takeEntries() once the thread has finished.
class SrtThread : public QThread
{
    Q_OBJECT
public:
    explicit SrtThread(QObject *parent = nullptr);

    void setJobDriver(SrtJobDriver driver);
    // Copies the inputs and starts; false while a job still runs.
    bool startJob(const SrtJobInput &input);

    // Called on the worker thread for each progress report.
    void noticeStage(SrtProgressInfo *info);

    // Valid after finished(): the driver's result, its list and its WAV path.
    int result() const { return m_result; }
    SrtEntryList takeEntries();
    QString wavPath() const { return m_wavPath; }
    // The last job began to send its audio (the service charges from there on).
    bool audioSent() const { return m_audioSent; }

    static QString stageText(int stage);
    static QString errorText(int code);

signals:
    void signal_noticeProgress(int pos, int total, QString strText);
    void signal_noticeError(QString str);

protected:
    void run() override;

private:
    SrtJobDriver m_driver;
    SrtJobInput m_input;
    SrtEntryList m_entries;
    QString m_wavPath;
    int m_result = 0;
    std::atomic_bool m_audioSent{false};
};

// Handed to the job driver with the running SrtThread as owner.
int srtProgressCallback(SrtProgressInfo *info);
