/*
 * Runs one wanted load at a time on a worker thread and hands its result back on the loader's
 * thread. load makes a job, shares it with the thread and keeps it as m_current; when the thread
 * finishes, finish reports the job only if it is still the current one.
 */
#include "waveloader.h"

#include "audioprepare.h"
#include "ffmpegrun.h"
#include "platformpaths.h"
#include "preparedwav.h"

#include <QThread>

// Shared by loader and thread, so a dropped job lives on until its thread is done with it.
struct WaveLoadJob
{
    int serial = 0;
    QString media;
    QString folder;
    PrepareControl control;
    QString wav;
    WavePeaks peaks;
};

namespace {

void runJob(WaveLoadJob &job)
{
    // Without a folder there is no place for a made WAV: wav and failure both stay empty.
    if (job.folder.isEmpty() && !isWav16kMono(job.media))
        return;
    job.wav = wavForMedia(programAudioTools(), job.media, job.folder, ExistingWav::Reuse, &job.control);
    if (!job.wav.isEmpty() && !loadWavePeaks(job.wav, &job.peaks, &job.control.cancel)) {
        job.wav.clear();
        job.control.failure = QStringLiteral("无法读取音频文件");
    }
    if (job.wav.isEmpty() && job.control.failure.isEmpty())
        job.control.failure = QStringLiteral("无法生成音频文件");
}

} // namespace

WaveLoader::WaveLoader(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<WavePeaks>();
}

WaveLoader::~WaveLoader()
{
    // No signal: whoever listens may be going away too.
    dropCurrent();
    // A running QThread must not be destroyed; a cancelled one ends at once.
    for (QThread *thread : findChildren<QThread *>())
        thread->wait();
}

void WaveLoader::load(const QString &media, const QString &folder)
{
    dropCurrent();
    auto job = std::make_shared<WaveLoadJob>();
    job->serial = ++m_serial;
    job->media = media;
    job->folder = folder;
    // The loader outlives its threads (see the destructor).
    const int serial = job->serial;
    // Captures the serial, not the job: a job holding itself through its own callback would never
    // be freed. The serial also filters out late percentages of a dropped load.
    job->control.progress = [this, serial](int percent) {
        QMetaObject::invokeMethod(this, [this, serial, percent] {
            if (m_current && m_current->serial == serial)
                emit progress(percent);
        }, Qt::QueuedConnection);
    };
    m_current = job;
    QThread *thread = QThread::create([job] { runJob(*job); });
    thread->setParent(this);
    connect(thread, &QThread::finished, this, [this, job, thread] {
        thread->deleteLater();
        finish(job);
    });
    emit started(media);
    thread->start();
}

void WaveLoader::cancel()
{
    if (!m_current)
        return;
    dropCurrent();
    emit cancelled();
}

void WaveLoader::dropCurrent()
{
    if (m_current)
        m_current->control.cancel = true;
    m_current.reset();
}

void WaveLoader::finish(const std::shared_ptr<WaveLoadJob> &job)
{
    if (job != m_current)
        return;  // cancelled: a newer load or none is wanted
    // Cleared before the signal, so a listener can start the next load from it.
    m_current.reset();
    emit loaded(job->media, job->wav, job->peaks, job->wav.isEmpty() ? job->control.failure : QString());
}
