#include "audioprepare.h"

#include "ffmpegrun.h"

#include "wavfile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <chrono>
#include <mutex>

#include <sys/stat.h>

namespace {

constexpr float FullScale = 32767.0f;
constexpr int LoudEnough = 20000;
constexpr int PollMs = 50;

// Every preparation of the process runs alone.
QMutex s_prepareMutex;

// A named pipe only this user can open; false where the file system has none.
bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) == 0;
}

} // namespace

QStringList extractAudioArguments(const QString &source, const QString &output)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-map"),
            QStringLiteral("0:a:0"), output};
}

QStringList resampleArguments(const QString &input, const QString &output)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), input, QStringLiteral("-filter_complex"),
            QStringLiteral("aformat=sample_fmts=s16:sample_rates=16000:channel_layouts=mono"),
            output};
}

QStringList gainArguments(const QString &input, const QString &output, float gain)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), input, QStringLiteral("-filter_complex"),
            QStringLiteral("volume=volume=") + formatGain(gain), output};
}

QString formatGain(float gain)
{
    return QString::number(double(gain), 'f', 2);
}

bool measureNormalizeGain(const QString &path, float *gain)
{
    // Piece by piece: a 2-hour WAV is 230 MB.
    WavFile wav;
    int peak = 0;
    const bool read = wav.readSamples16(path, [&peak](const unsigned char *bytes, qint64 count) {
        peak = qMax(peak, peakOf16(bytes, count));
        return true;
    });
    if (!read)
        return false;
    if (peak == 0 || peak >= LoudEnough)
        return false;
    *gain = float(double(FullScale) / peak);
    return true;
}

int prepareAudio(const AudioTools &tools, const QString &source, const QString &destination,
                 PrepareControl *control)
{
    std::unique_lock<QMutex> locker(s_prepareMutex, std::defer_lock);
    while (!locker.try_lock_for(std::chrono::milliseconds(PollMs))) {
        if (control && control->cancelled())
            return -1;
    }
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(destination).absoluteFilePath())
        return -1;
    QFile::remove(destination);
    const QString job = tools.makeJobFolder ? tools.makeJobFolder() : QString();
    if (job.isEmpty())
        return -1;
    const QString raw = job + QStringLiteral("/raw.wav");
    const QString raw1 = job + QStringLiteral("/raw1.wav");

    // The extracted audio streams through a named pipe into the resampling
    // step, which runs at the same time: no full-rate copy is written to
    // disk and the two take little longer than one.
    constexpr int Steps = 3;
    const QStringList extract = extractAudioArguments(QFileInfo(source).absoluteFilePath(), raw);
    const QStringList resample = resampleArguments(raw, raw1);
    const QString &ffmpeg = tools.ffmpeg;
    bool ok = makePipe(raw) ? runFfmpegTogether(ffmpeg, {extract, resample}, raw, control, 0, Steps)
                            : runFfmpeg(ffmpeg, extract, control, 0, Steps)
                                  && runFfmpeg(ffmpeg, resample, control, 1, Steps);
    QFile::remove(raw);  // the largest file, not needed any more
    if (ok) {
        // Made whole in the job folder first: a killed run never leaves half
        // a WAV where a later one would take it for a prepared one.
        const QString louder = job + QStringLiteral("/gain.wav");
        float gain = 0;
        if (measureNormalizeGain(raw1, &gain))
            ok = runFfmpeg(ffmpeg, gainArguments(raw1, louder, gain), control, 2, Steps)
                 && QFile::rename(louder, destination);
        else
            ok = QFile::rename(raw1, destination);
    }
    if (tools.removeJobFolder)
        tools.removeJobFolder(job);
    if (!ok || !QFileInfo::exists(destination)) {
        QFile::remove(destination);
        return -1;
    }
    return 0;
}

bool convertToWav(const AudioTools &tools, const QString &source, const QString &destination)
{
    if (source.isEmpty() || destination.isEmpty())
        return false;
    return prepareAudio(tools, source, destination) == 0;
}
