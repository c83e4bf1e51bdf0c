#include "autosavethread.h"

#include "appstate.h"
#include "srtentry.h"
#include "subtitledocument.h"
#include "subtitleformats.h"
#include "writebacktarget.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

// QThread::requestInterruption (used when the program quits) cannot wake a
// condition wait, so long waits look at it in slices of this length.
const int kSliceMs = 200;

} // namespace

AutoSaveThread::AutoSaveThread(QObject *parent)
    : QThread(parent)
{
}

AutoSaveThread::~AutoSaveThread()
{
    stop();
}

void AutoSaveThread::setRunning(bool running)
{
    QMutexLocker locker(&m_lock);
    m_running = running;
    m_wake.wakeAll();
}

void AutoSaveThread::stop()
{
    setRunning(false);
    wait();
}

bool AutoSaveThread::keepRunning()
{
    QMutexLocker locker(&m_lock);
    return m_running && !isInterruptionRequested();
}

// Waits up to the given time; false when a stop was asked for meanwhile.
bool AutoSaveThread::waitFor(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    QMutexLocker locker(&m_lock);
    while (m_running && !isInterruptionRequested() && !deadline.hasExpired())
        m_wake.wait(&m_lock, QDeadlineTimer(qMin<qint64>(deadline.remainingTime(), kSliceMs)));
    return m_running && !isInterruptionRequested();
}

bool AutoSaveThread::readyToSave()
{
    if (!isMediaOpened())
        return false;
    QMutexLocker locker(&g_srtEntriesMutex);
    return !g_srtEntries.isEmpty();
}

void AutoSaveThread::saveOnce()
{
    SubtitleDocument::WriteBackWork work = subtitleDocument().writeBackWork();
    const WriteBackTarget &target = work.target;
    // An emptied list is not written: it would blank the user's file.
    if (work.lines.isEmpty())
        return;
    const QString name = QFileInfo(target.path).fileName();
    switch (nextWriteBackStep(target, work.revision, fileStampOf(target.path))) {
    case WriteBackStep::Nothing:
        return;
    case WriteBackStep::ChangedOnDisk:
        sayOnce(target, QStringLiteral("字幕文件“%1”已被其他程序修改，自动保存不会覆盖它。").arg(name));
        return;
    case WriteBackStep::Write:
        break;
    }
    const int row = firstEntryNotWrittenBack(work.lines, target.codecName);
    if (row >= 0) {
        sayOnce(target, QStringLiteral("第%1行含有%2编码无法保存的字符，自动保存已跳过字幕文件“%3”。")
                            .arg(row + 1)
                            .arg(QString::fromLatin1(target.codecName), name));
        return;
    }
    if (!writeBackFile(work.lines, target)) {
        sayOnce(target, QStringLiteral("字幕文件“%1”自动保存失败，文件保持原样，请检查保存位置是否可写！").arg(name));
        return;
    }
    subtitleDocument().noteWrittenBack(target.id, work.revision, fileStampOf(target.path));
}

// Each opened file's problem is shown once, not every period.
void AutoSaveThread::sayOnce(const WriteBackTarget &target, const QString &text)
{
    if (subtitleDocument().claimProblemNotice(target.id))
        emit signal_writeBackProblem(text);
}

void AutoSaveThread::run()
{
    while (keepRunning()) {
        if (!readyToSave()) {
            waitFor(m_idleMs);
            continue;
        }
        // The conditions hold from before the wait: a stop of playback during
        // the wait does not skip the period.
        if (!waitFor(m_intervalMs))
            break;
        saveOnce();
    }
}
