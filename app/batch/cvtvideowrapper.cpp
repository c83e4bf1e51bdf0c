#include "cvtvideowrapper.h"

#include "batchqueue.h"
#include "convertarguments.h"
#include "platformpaths.h"
#include "signalproxy.h"
#include "videoprobe.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>

namespace {

// Lines of ffmpeg's own output kept to tell why a job failed.
const int kKeptLines = 10;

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
    m_outputLines.clear();
    m_partialLine.clear();
    const VideoProbe probe = probeVideo(source);
    if (!probe.readable || !probe.hasVideo) {
        qWarning().noquote() << (probe.readable ? "no video stream in" : "cannot read") << source;
        fail(probe.readable ? QStringLiteral("所选文件中没有视频画面，请选择视频文件！")
                            : QStringLiteral("无法读取视频文件，请检查文件是否存在或已损坏！"));
        return false;
    }
    m_frameTotal = probe.frames;
    m_stopRequested = false;
    m_removeOnStop = false;
    m_running = true;
    batchQueue().conversionStarted(id);
    m_process->start(ffmpegProgram(), arguments, QIODevice::ReadWrite);
    return m_running;
}

void CvtVideoWrapper::startNext()
{
    // A row that cannot start is marked failed; the next one is tried.
    while (!m_running && m_process->state() == QProcess::NotRunning) {
        const int key = batchQueue().takeNext(BatchQueue::Kind::Conversion);
        if (key < 0)
            return;
        const BatchTask row = batchQueue().task(key);
        start(row.mediaPath, row.arguments, row.id);
    }
}

void CvtVideoWrapper::stop(bool remove)
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_removeOnStop = remove;
    m_stopRequested = true;
    m_process->kill();
    m_process->waitForFinished(10000);
}

QString CvtVideoWrapper::lastOutput() const
{
    return m_outputLines.join(QLatin1Char('\n'));
}

void CvtVideoWrapper::keepOutputLines(const QString &output)
{
    const QStringList pieces = (m_partialLine + output).split(QRegularExpression(QStringLiteral("[\r\n]")));
    m_partialLine = pieces.last();
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        const QString line = pieces.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("frame=")))
            continue;
        m_outputLines << line;
        if (m_outputLines.size() > kKeptLines)
            m_outputLines.removeFirst();
    }
}

void CvtVideoWrapper::slot_readResult()
{
    if (!m_process->isOpen())
        return;
    const QString output = QString::fromUtf8(m_process->readAllStandardOutput());
    keepOutputLines(output);
    const int percent = convertProgressPercent(output, m_frameTotal);
    if (percent >= 0)
        emit g_signalProxy->signal_noticeVideoConvertProgress(m_taskId, percent);
}

void CvtVideoWrapper::slot_processfinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_running = false;
    keepOutputLines(QStringLiteral("\n"));
    if (exitStatus == QProcess::CrashExit && m_stopRequested) {
        m_stopRequested = false;
        batchQueue().conversionStopped(m_taskId, m_removeOnStop);
        emit g_signalProxy->signal_noticefreshTasklist();
    } else if (exitStatus != QProcess::NormalExit || exitCode != 0) {
        fail(lastOutput());
        return;
    } else {
        emit g_signalProxy->signal_noticeVideoConvertProgress(m_taskId, 100);
        batchQueue().jobFinished(batchQueue().keyOfJob(m_taskId));
    }
    startNextLater();
}

void CvtVideoWrapper::slot_processError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    qWarning().noquote() << "cannot start" << ffmpegProgram() << m_process->errorString();
    m_running = false;
    fail(QStringLiteral("无法启动 ffmpeg：") + m_process->errorString());
}

void CvtVideoWrapper::fail(const QString &reason)
{
    batchQueue().jobFailed(batchQueue().keyOfJob(m_taskId), reason);
    emit g_signalProxy->signal_noticefreshTasklist();
    startNextLater();
}

void CvtVideoWrapper::startNextLater()
{
    // Not from inside start() or the process's own signal: the next job starts afterwards.
    QMetaObject::invokeMethod(this, &CvtVideoWrapper::startNext, Qt::QueuedConnection);
}
