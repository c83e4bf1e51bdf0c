/*
 * Runs one media row on a worker thread. setTask() copies what the job needs while the thread is
 * idle, run() gives that copy to the job driver and writes the entries it gets back, and the
 * outcome stays in fields to be read after finished(). Progress returns through a plain function
 * that finds the thread object in the record's owner pointer.
 */
#include "batchthread.h"

#include "appstate.h"
#include "batchresult.h"
#include "usersession.h"

int batchProgressCallback(SrtProgressInfo *info)
{
    if (info && info->owner)
        static_cast<BatchThread *>(info->owner)->reportProgress(info);
    return 0;
}

BatchThread::BatchThread(QObject *parent)
    : QThread(parent)
    , m_driver(runSrtJob)
{
    // A queued signal copies its arguments, so ProjectItem must be registered under the name the
    // signal uses before it can cross threads.
    qRegisterMetaType<ProjectItem>("ProjectItem");
}

bool BatchThread::setTask(const BatchTask &task, bool recognition)
{
    if (isRunning())
        return false;
    m_task = task;
    m_input.mediaPath = task.mediaPath;
    m_input.scriptPath = recognition ? QString() : task.scriptPath;
    m_input.session = UserSession::instance().session();
    m_input.userName = g_userName;
    m_input.recognition = recognition;
    m_zoomFactor = g_zoomFactor;
    // Until run() has written the files the row has not succeeded.
    m_failure = QStringLiteral("任务未完成");
    m_stopped = false;
    m_audioSent = false;
    m_failureCode = 0;
    return true;
}

void BatchThread::setJobDriver(SrtJobDriver driver)
{
    m_driver = driver ? std::move(driver) : SrtJobDriver(runSrtJob);
}

void BatchThread::reportProgress(SrtProgressInfo *info)
{
    if (info->stage >= 1)
        m_audioSent = true;
    emit signal_noticeBatchProgress(m_row, info->pos, info->total, jobStageText(info->stage));
}

void BatchThread::run()
{
    // Numbers start at 1 and table positions at 0: number 3 reports its progress as row 2.
    m_row = m_task.number - 1;
    SrtEntryList entries;
    const int result = m_driver(m_input, entries, batchProgressCallback, this, nullptr);
    // A stop is no failure, so the text preset by setTask() is cleared.
    if (result == kSrtJobStopped) {
        m_stopped = true;
        m_failure.clear();
        return;
    }
    m_failureCode = result;
    if (result != 0) {
        m_failure = jobFailureText(result, m_input.mediaPath, m_input.scriptPath);
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("任务失败，错误码 %1").arg(result);
        return;
    }
    const ProjectItem item = writeBatchResult(m_task.mediaPath, m_task.outputPath, entries, m_zoomFactor);
    m_failure = item.state ? QString() : QStringLiteral("无法写入字幕文件：") + m_task.outputPath;
    // A project that was never written is not listed.
    if (!item.path.isEmpty())
        emit signal_projectReady(item);
}
