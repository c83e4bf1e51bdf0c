#include "autosavethread.h"

#include "appstate.h"
#include "srtentry.h"
#include "subtitleformats.h"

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
    SrtEntryList entries;
    QString path;
    int encoding = 0;
    {
        QMutexLocker locker(&g_srtEntriesMutex);
        entries = g_srtEntries;
        path = g_textPath;
        encoding = g_textEncoding;
    }
    // Script files are never written back. An emptied list is not written
    // either: it would blank the user's file.
    if (entries.isEmpty() || QFileInfo(path).suffix().compare(QLatin1String("srt"), Qt::CaseInsensitive) != 0)
        return;
    exportSrtFile(entries, path, encoding == 2 ? QByteArrayLiteral("GBK") : QByteArrayLiteral("UTF-8"));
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
