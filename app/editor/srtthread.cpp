/*
 * Runs a job driver on a worker thread and relays its progress and failure as signals. startJob()
 * resets the last job's results before the thread starts, so they must be taken before the next
 * job begins. The driver reports through srtProgressCallback(), which finds its thread in the
 * owner pointer.
 */
#include "srtthread.h"

int srtProgressCallback(SrtProgressInfo *info)
{
    if (info && info->owner)
        static_cast<SrtThread *>(info->owner)->noticeStage(info);
    return 0;
}

SrtThread::SrtThread(QObject *parent)
    : QThread(parent)
    , m_driver(runSrtJob)
{
}

void SrtThread::setJobDriver(SrtJobDriver driver)
{
    // An empty driver restores the default, so run() always has something to call.
    m_driver = driver ? std::move(driver) : SrtJobDriver(runSrtJob);
}

bool SrtThread::startJob(const SrtJobInput &input)
{
    if (isRunning())
        return false;
    m_input = input;
    if (m_input.recognition)
        m_input.scriptPath.clear();
    m_entries.clear();
    m_wavPath.clear();
    m_result = 0;
    m_audioSent = false;
    start(QThread::InheritPriority);
    return true;
}

SrtEntryList SrtThread::takeEntries()
{
    SrtEntryList entries;
    // The swap empties m_entries, so a second call returns an empty list.
    entries.swap(m_entries);
    return entries;
}

QString SrtThread::stageText(int stage)
{
    return jobStageText(stage);
}

QString SrtThread::errorText(int code)
{
    return jobErrorText(code);
}

void SrtThread::noticeStage(SrtProgressInfo *info)
{
    if (info->stage >= 1)
        m_audioSent = true;
    emit signal_noticeProgress(info->pos, info->total, stageText(info->stage));
}

void SrtThread::run()
{
    m_result = m_driver(m_input, m_entries, srtProgressCallback, this, &m_wavPath);
    if (m_result != 0)
        emit signal_noticeError(jobFailureText(m_result, m_input.mediaPath, m_input.scriptPath, m_wavPath));
}
