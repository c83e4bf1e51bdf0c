/*
 * Runs the queued conversions one at a time through a single ffmpeg process. startNext() takes a
 * row from the batch queue, start() checks its files and lets ffmpeg write under a temporary name,
 * and the output slot turns the text into progress and a short record of messages. When the
 * process ends, the file is moved to its real name or removed, the queue is told the result, and
 * the next start is posted to the event loop. m_running, m_taskId and m_partial describe the
 * current job and must change together with the process.
 */
#include "cvtvideowrapper.h"

#include "batchqueue.h"
#include "burnsubtitle.h"
#include "childprocess.h"
#include "convertarguments.h"
#include "ffmpegfailure.h"
#include "platformpaths.h"
#include "runrecord.h"
#include "signalproxy.h"
#include "videoprobe.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <cerrno>
#include <cstdio>

namespace {

// Lines of ffmpeg's own output kept to tell why a job failed.
const int kKeptLines = 10;
// A run that crashed, or left no result, without saying why.
const char kAbnormalEnd[] = "ffmpeg 异常退出";
const char kSubtitleUnread[] = "ffmpeg 无法读取字幕文件的文字，请检查字幕文件的编码和格式！";

// What ffmpeg says when a subtitle's text cannot be decoded; it may go on without it.
bool namesUnreadSubtitle(const QString &line)
{
    // The last test needs both parts, since "Error decoding" alone could be about an audio or
    // video stream.
    return line.contains(QLatin1String("Invalid UTF-8 in decoded subtitles text"))
        || line.contains(QLatin1String("Unable to recode subtitle event"))
        || (line.contains(QLatin1String("Parsed_subtitles")) && line.contains(QLatin1String("Error decoding")));
}

QString randomToken()
{
    // bounded(36) gives 0 to 35, which matches the 36 characters and leaves out the closing null.
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString token;
    for (int i = 0; i < 8; ++i)
        token += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    return token;
}

// A name beside the output that no file has yet.
QString freePartialPath(const QString &output)
{
    // Staying in the output's folder matters: rename() cannot move a file to another file system.
    QString path;
    do
        path = partialOutputPath(output, randomToken());
    while (QFile::exists(path));
    return path;
}

// Replaces the output by the finished file in one step; the error text, empty on success.
QString moveIntoPlace(const QString &from, const QString &to)
{
    // QFile::rename() would refuse when the target exists; this call can replace an older output.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return QString();
    return failureInUserWords(qt_error_string(errno));
}

} // namespace

CvtVideoWrapper *CvtVideoWrapper::instance()
{
    static CvtVideoWrapper *runner = nullptr;
    if (!runner) {
        runner = new CvtVideoWrapper;
        // No ffmpeg outlives the program.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, runner, &CvtVideoWrapper::abandon);
        }
    }
    return runner;
}

CvtVideoWrapper::CvtVideoWrapper()
    : m_process(new ChildProcess(this))
{
    // ffmpeg writes its messages and progress to standard error. Merging the channels brings them
    // to the one slot that reads standard output.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, SIGNAL(readyReadStandardOutput()), this, SLOT(slot_readResult()));
    connect(m_process, SIGNAL(finished(int, QProcess::ExitStatus)), this,
            SLOT(slot_processfinished(int, QProcess::ExitStatus)));
    connect(m_process, SIGNAL(errorOccurred(QProcess::ProcessError)), this,
            SLOT(slot_processError(QProcess::ProcessError)));
}

bool CvtVideoWrapper::start(const QString &source, const QStringList &arguments, const QString &id)
{
    // A refusal here changes nothing, so the running job keeps its id and its output.
    if (m_running || m_process->state() != QProcess::NotRunning)
        return false;
    // Id and kept lines are set before the checks because fail() uses both: the failure must go to
    // this row and not carry the last job's messages.
    m_taskId = id;
    m_outputLines.clear();
    m_errorLine.clear();
    m_partialLine.clear();
    const VideoProbe probe = probeVideo(source);
    if (!probe.readable || !probe.hasVideo) {
        qWarning().noquote() << (probe.readable ? "no video stream in" : "cannot read") << source;
        fail(probe.readable ? QStringLiteral("所选文件中没有视频画面，请选择视频文件！")
                            : QStringLiteral("无法读取视频文件，请检查文件是否存在或已损坏！"));
        return false;
    }
    // The subtitle is looked up in the job's row and inspected now, since it may have changed
    // while the job waited.
    const QString subtitle = batchQueue().task(batchQueue().keyOfJob(id)).scriptPath;
    const QString subtitleProblem = subtitle.isEmpty() ? QString() : inspectBurnSubtitle(subtitle).problem;
    if (!subtitleProblem.isEmpty()) {
        qWarning().noquote() << "cannot burn in" << subtitle;
        fail(subtitleProblem);
        return false;
    }
    m_frameTotal = probe.frames;
    m_durationMs = probe.durationMs;
    // Starting at -1 lets a first report of 0 percent through.
    m_percent = -1;
    m_subtitleUnread = false;
    m_stopRequested = false;
    m_removeOnStop = false;
    // Set before the process starts because a failed start can be reported from within start().
    // slot_processError() then clears it, and the return value below says so.
    m_running = true;
    m_output = conversionOutputPath(arguments);
    // An existing output stays untouched until the new one is complete. When no output path is
    // found in the arguments, they are run unchanged.
    m_partial = m_output.isEmpty() ? QString() : freePartialPath(m_output);
    runRecord().add(m_partial);
    batchQueue().conversionStarted(id);
    m_process->start(ffmpegProgram(), m_partial.isEmpty() ? arguments : withOutputPath(arguments, m_partial),
                     QIODevice::ReadWrite);
    return m_running;
}

void CvtVideoWrapper::startNext()
{
    // A row that cannot start is marked failed; the next one is tried.
    while (!m_running && m_process->state() == QProcess::NotRunning) {
        // A negative key means no conversion is waiting. A start that fails has also posted
        // another startNext(), which then finds a job running or nothing to take.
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
    // Both flags go first: waitForFinished() can deliver the finished signal before it returns,
    // and slot_processfinished() reads them to tell a stop from a crash.
    m_removeOnStop = remove;
    m_stopRequested = true;
    m_process->kill();
    m_process->waitForFinished(10000);
}

void CvtVideoWrapper::abandon()
{
    // No row changes and no next job: the program is going.
    const QSignalBlocker quiet(m_process);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
    // With the signals blocked, slot_processfinished() does not run, so its clean-up is done here.
    m_running = false;
    removePartialOutput();
}

void CvtVideoWrapper::removePartialOutput()
{
    if (!m_partial.isEmpty())
        QFile::remove(m_partial);
    runRecord().drop(m_partial);
    m_partial.clear();
}

QStringList CvtVideoWrapper::keptLines() const
{
    // The last error line may have been pushed out by later output. It is put back in front, so up
    // to 11 lines can result.
    QStringList lines = m_outputLines;
    if (!m_errorLine.isEmpty() && !lines.contains(m_errorLine))
        lines.prepend(m_errorLine);
    return lines;
}

QString CvtVideoWrapper::lastOutput() const
{
    return keptLines().join(QLatin1Char('\n'));
}

QString CvtVideoWrapper::failureReason() const
{
    return ffmpegFailureText(keptLines());
}

void CvtVideoWrapper::keepOutputLines(const QString &output)
{
    // A chunk can end in mid-line, so the last piece waits for the next call: "size=1\rsi" handles
    // "size=1" and keeps "si". Carriage returns split too, because ffmpeg rewrites its status line
    // with them.
    const QStringList pieces = (m_partialLine + output).split(QRegularExpression(QStringLiteral("[\r\n]")));
    m_partialLine = pieces.last();
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        // The indentation tells stream details from messages.
        QString line = pieces.at(i);
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        // Progress lines are not kept; they would soon push the messages out of the ten places.
        const int percent = convertProgressPercent(line, m_durationMs);
        if (percent >= 0) {
            reportProgress(percent);
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        if (namesUnreadSubtitle(line))
            m_subtitleUnread = true;
        // The user knows the file by the name they gave it.
        if (!m_partial.isEmpty())
            line.replace(m_partial, m_output);
        if (!ffmpegErrorText(line).isEmpty())
            m_errorLine = line;
        m_outputLines << line;
        if (m_outputLines.size() > kKeptLines)
            m_outputLines.removeFirst();
    }
}

void CvtVideoWrapper::slot_readResult()
{
    if (!m_process->isOpen())
        return;
    keepOutputLines(QString::fromUtf8(m_process->readAllStandardOutput()));
}

void CvtVideoWrapper::reportProgress(int percent)
{
    // Progress only rises within a job: 41 after 42 is dropped, and so is a repeated 42.
    if (percent <= m_percent)
        return;
    m_percent = percent;
    emit g_signalProxy->signal_noticeVideoConvertProgress(m_taskId, percent);
}

void CvtVideoWrapper::slot_processfinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_running = false;
    // The added line end pushes out a last message that came without one, before the reason is
    // worked out.
    keepOutputLines(QStringLiteral("\n"));
    // A killed process counts as crashed. Asking for both conditions lets a job that ended by
    // itself just before the kill keep its real result.
    if (exitStatus == QProcess::CrashExit && m_stopRequested) {
        m_stopRequested = false;
        removePartialOutput();
        batchQueue().conversionStopped(m_taskId, m_removeOnStop);
        emit g_signalProxy->signal_noticefreshTasklist();
    } else if (exitStatus != QProcess::NormalExit || exitCode != 0 || m_subtitleUnread) {
        removePartialOutput();
        const QString reason = m_subtitleUnread ? QString::fromUtf8(kSubtitleUnread) : failureReason();
        // A crash gets the general text even when a reason was found. fail() posts the next start
        // itself, hence the return.
        fail(exitStatus == QProcess::NormalExit && !reason.isEmpty() ? reason : QString::fromUtf8(kAbnormalEnd));
        return;
    } else {
        finishOutput();
    }
    startNextLater();
}

void CvtVideoWrapper::finishOutput()
{
    const QString error = m_partial.isEmpty() ? QString() : keepPartialOutput();
    if (!error.isEmpty()) {
        removePartialOutput();
        batchQueue().jobFailed(batchQueue().keyOfJob(m_taskId), error, lastOutput());
        emit g_signalProxy->signal_noticefreshTasklist();
        return;
    }
    // 100 percent is announced after the move, when the file already has its final name.
    emit g_signalProxy->signal_noticeVideoConvertProgress(m_taskId, 100);
    batchQueue().jobFinished(batchQueue().keyOfJob(m_taskId));
}

// ffmpeg can end with code 0 and a file it could not finish ("Error closing
// file ...: File too large"): only a result that reads as video takes the
// output's name. Why it did not, empty when it did.
QString CvtVideoWrapper::keepPartialOutput()
{
    const VideoProbe result = probeVideo(m_partial);
    if (!result.readable || !result.hasVideo) {
        const QString reason = failureReason();
        return reason.isEmpty() ? QString::fromUtf8(kAbnormalEnd) : reason;
    }
    const QString error = moveIntoPlace(m_partial, m_output);
    if (error.isEmpty()) {
        // The temporary name is gone after the move, so it is forgotten here. After an error it
        // stays set, and finishOutput() removes the file.
        runRecord().drop(m_partial);
        m_partial.clear();
    }
    return error;
}

void CvtVideoWrapper::slot_processError(QProcess::ProcessError error)
{
    // Other errors, such as a crash, are followed by finished() and handled there; a process that
    // did not start sends no finished().
    if (error != QProcess::FailedToStart)
        return;
    qWarning().noquote() << "cannot start" << ffmpegProgram() << m_process->errorString();
    m_running = false;
    removePartialOutput();
    fail(QStringLiteral("无法启动 ffmpeg：") + m_process->errorString());
}

void CvtVideoWrapper::fail(const QString &reason)
{
    batchQueue().jobFailed(batchQueue().keyOfJob(m_taskId), reason, lastOutput());
    emit g_signalProxy->signal_noticefreshTasklist();
    startNextLater();
}

// Several posted calls do no harm, because startNext() returns at once while a job is running.
void CvtVideoWrapper::startNextLater()
{
    // Not from inside start() or the process's own signal: the next job starts afterwards.
    QMetaObject::invokeMethod(this, &CvtVideoWrapper::startNext, Qt::QueuedConnection);
}
