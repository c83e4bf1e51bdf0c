#include "audioprepare.h"

#include "appstate.h"
#include "platformpaths.h"
#include "wavfile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

#include <cstdio>

namespace {

constexpr float FullScale = 32767.0f;
constexpr int LoudEnough = 20000;

// Every preparation of the process runs alone.
QMutex s_prepareMutex;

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
    WavFile wav;
    if (!wav.load(path))
        return false;
    const int peak = wav.peak16();
    if (peak == 0 || peak >= LoudEnough)
        return false;
    *gain = float(double(FullScale) / peak);
    return true;
}

bool runFfmpeg(const QStringList &arguments)
{
    const QString program = ffmpegProgram();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!program.isEmpty()) {
        process.start(program, arguments);
        process.waitForStarted(-1);
    }
    if (program.isEmpty() || process.state() == QProcess::NotRunning) {
        std::printf("CreateProcess [%s %s]failed (%d).\n", qPrintable(program),
                    qPrintable(arguments.join(QLatin1Char(' '))), int(process.error()));
        std::fflush(stdout);
        return false;
    }
    process.waitForFinished(-1);
    const QByteArray output = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("ffmpeg ended with code %d: %s", process.exitCode(),
                 output.right(400).trimmed().constData());
        return false;
    }
    return true;
}

int prepareAudio(const QString &source, const QString &destination)
{
    QMutexLocker locker(&s_prepareMutex);
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(destination).absoluteFilePath())
        return -1;
    QFile::remove(destination);
    if (g_tempWavFolder.isEmpty() || !ensurePrivateFolder(g_tempWavFolder))
        return -1;
    const QString job = createJobFolder(g_tempWavFolder);
    if (job.isEmpty())
        return -1;
    const QString raw = job + QStringLiteral("/raw.wav");
    const QString raw1 = job + QStringLiteral("/raw1.wav");

    bool ok = runFfmpeg(extractAudioArguments(QFileInfo(source).absoluteFilePath(), raw))
              && runFfmpeg(resampleArguments(raw, raw1));
    if (ok) {
        float gain = 0;
        if (measureNormalizeGain(raw1, &gain))
            ok = runFfmpeg(gainArguments(raw1, destination, gain));
        else
            ok = QFile::rename(raw1, destination);
    }
    QDir(job).removeRecursively();
    if (!ok || !QFileInfo::exists(destination)) {
        QFile::remove(destination);
        return -1;
    }
    return 0;
}

bool convertToWav(const QString &source, const QString &destination)
{
    if (source.isEmpty() || destination.isEmpty())
        return false;
    return prepareAudio(source, destination) == 0;
}

bool isWav16kMono(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) != 0)
        return false;
    WavFile wav;
    if (!wav.loadHeader(path) || WavFile::IsSwap(&wav.head()))
        return false;
    return wav.channels() == 1 && wav.sampleRate() == 16000 && wav.bitsPerSample() == 16;
}

QString preparedWavPath(const QString &folder, const QString &mediaPath)
{
    const QFileInfo media(mediaPath);
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(media.absoluteFilePath()),
                                                     QCryptographicHash::Sha256);
    return QStringLiteral("%1/%2-%3.wav")
        .arg(folder, media.fileName(), QString::fromLatin1(hash.left(4).toHex()));
}

QString wavForMedia(const QString &mediaPath, const QString &folder, bool reuseExisting)
{
    if (isWav16kMono(mediaPath))
        return mediaPath;
    const QString wav = preparedWavPath(folder, mediaPath);
    if (reuseExisting && isWav16kMono(wav)
        && QFileInfo(wav).lastModified() >= QFileInfo(mediaPath).lastModified())
        return wav;
    return prepareAudio(mediaPath, wav) == 0 ? wav : QString();
}

qint64 mediaFileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

int wavDurationSeconds(const QString &path)
{
    WavFile wav;
    if (!wav.loadHeader(path))
        return 0;
    return int(wav.dataSize() / 2 / 16000);
}
