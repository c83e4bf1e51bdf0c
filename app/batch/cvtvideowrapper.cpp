#include "cvtvideowrapper.h"

#include "appstate.h"
#include "convertarguments.h"
#include "platformpaths.h"
#include "signalproxy.h"
#include "videoprobe.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

BatchTask *rowById(const QString &id)
{
    for (BatchTask &row : g_batchTasks) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

} // namespace

CvtVideoWrapper *CvtVideoWrapper::instance()
{
    static CvtVideoWrapper *runner = nullptr;
    if (!runner) {
        runner = new CvtVideoWrapper;
        // No ffmpeg outlives the program.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, runner, [] {
                runner->m_process->disconnect(runner);
                runner->m_process->kill();
                runner->m_process->waitForFinished(3000);
                runner->m_running = false;
            });
        }
    }
    return runner;
}

CvtVideoWrapper::CvtVideoWrapper()
    : m_process(new QProcess(this))
{
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, SIGNAL(readyReadStandardOutput()), this, SLOT(slot_readResult()));
    connect(m_process, SIGNAL(finished(int, QProcess::ExitStatus)), this,
            SLOT(slot_processfinished(int, QProcess::ExitStatus)));
    connect(m_process, SIGNAL(errorOccurred(QProcess::ProcessError)), this,
            SLOT(slot_processError(QProcess::ProcessError)));
}

bool CvtVideoWrapper::start(const QString &source, const QStringList &arguments, const QString &id)
{
    if (m_running || m_process->state() != QProcess::NotRunning)
        return false;
    m_taskId = id;
    const VideoProbe probe = probeVideo(source);
    if (!probe.readable || !probe.hasVideo) {
        qWarning().noquote() << (probe.readable ? "no video stream in" : "cannot read") << source;
        markFailed();
        return false;
    }
    m_frameTotal = probe.frames;
    m_stopRequested = false;
    m_removeOnStop = false;
    m_running = true;
    m_process->start(ffmpegProgram(), arguments, QIODevice::ReadWrite);
    return m_running;
}

void CvtVideoWrapper::stop(bool remove)
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_removeOnStop = remove;
    m_stopRequested = true;
    // Not close(): the end handler may already have started the next job on this process.
    m_process->kill();
    m_process->waitForFinished(10000);
}

void CvtVideoWrapper::slot_readResult()
{
    if (!m_process->isOpen())
        return;
    const QString output = QString::fromUtf8(m_process->readAllStandardOutput());
    const int percent = convertProgressPercent(output, m_frameTotal);
    if (percent >= 0)
        emit g_signalProxy->signal_noticeVideoConvertProgress(m_taskId, percent);
}

void CvtVideoWrapper::slot_processfinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_running = false;
    if (exitStatus == QProcess::CrashExit && m_stopRequested) {
        m_stopRequested = false;
        for (int i = 0; i < g_batchTasks.size(); ++i) {
            if (g_batchTasks[i].id != m_taskId)
                continue;
            if (m_removeOnStop) {
                g_batchTasks.removeAt(i);
            } else {
                g_batchTasks[i].queued = true;
                g_batchTasks[i].statusText = QStringLiteral("已停止...");
            }
            break;
        }
        for (int i = 0; i < g_batchTasks.size(); ++i)
            g_batchTasks[i].number = i + 1;
        emit g_signalProxy->signal_noticefreshTasklist();
        startNextWaiting();
        return;
    }
    if (exitStatus != QProcess::NormalExit || exitCode != 0) {
        markFailed();
        return;
    }
    emit g_signalProxy->signal_noticeVideoConvertProgress(m_taskId, 100);
    if (BatchTask *row = rowById(m_taskId)) {
        row->queued = true;
        row->statusText = QStringLiteral("转码完成");
    }
    startNextWaiting();
}

void CvtVideoWrapper::slot_processError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    qWarning().noquote() << "cannot start" << ffmpegProgram() << m_process->errorString();
    m_running = false;
    markFailed();
}

void CvtVideoWrapper::markFailed()
{
    if (BatchTask *row = rowById(m_taskId)) {
        row->queued = true;
        row->statusText = QStringLiteral("操作失败");
    }
    emit g_signalProxy->signal_noticefreshTasklist();
}

void CvtVideoWrapper::startNextWaiting()
{
    // A row whose source cannot be read is marked failed; the next one is tried.
    for (;;) {
        BatchTask next;
        for (BatchTask &row : g_batchTasks) {
            if (row.type == 3 && !row.queued) {
                row.queued = true;
                next = row;
                break;
            }
        }
        if (next.type != 3 || start(next.mediaPath, next.arguments, next.id) || m_running)
            return;
    }
}
