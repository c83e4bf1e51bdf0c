/*
 * Finds a usable WAV for a media file, or has one made. wavForMedia tries the cheapest source
 * first: the media itself, the session's record, a file left in the folder, and last a new
 * preparation. The record maps full media paths to stamps of both files, and a mutex guards it so
 * that several threads may use it.
 */
#include "preparedwav.h"

#include "audioprepare.h"
#include "filestamp.h"
#include "wavfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace {

// The media and the WAV as they were when the WAV was made.
struct PreparedWav
{
    FileStamp media;
    QString wav;
    FileStamp made;
};

bool stillAsStamped(const QString &path, const FileStamp &stamp)
{
    // Two missing files have equal stamps, so existence is asked for separately.
    return stamp.exists() && fileStampOf(path) == stamp;
}

QMutex s_sessionMutex;
QHash<QString, PreparedWav> s_sessionWavs;  // by the media's full path

} // namespace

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
    // Four hash bytes make the eight hex digits. The arguments are filled in together, so a "%1"
    // inside a file name stays as it is.
    return QStringLiteral("%1/%2-%3.wav")
        .arg(folder, media.fileName(), QString::fromLatin1(hash.left(4).toHex()));
}

QString wavForMedia(const AudioTools &tools, const QString &mediaPath, const QString &folder,
                    ExistingWav existing, PrepareControl *control)
{
    if (isWav16kMono(mediaPath))
        return mediaPath;
    if (existing == ExistingWav::Reuse) {
        const QString prepared = sessionPreparedWav(mediaPath);
        if (!prepared.isEmpty())
            return prepared;
    }
    const QString wav = preparedWavPath(folder, mediaPath);
    // A WAV from an earlier session has no stamps, so its age decides: one older than the media is
    // made again, equal times are accepted.
    if (existing == ExistingWav::Reuse && isWav16kMono(wav)
        && QFileInfo(wav).lastModified() >= QFileInfo(mediaPath).lastModified()) {
        rememberPreparedWav(mediaPath, wav);
        return wav;
    }
    if (prepareAudio(tools, mediaPath, wav, control) != 0)
        return QString();
    rememberPreparedWav(mediaPath, wav);
    return wav;
}

QString sessionPreparedWav(const QString &mediaPath)
{
    const QString key = QFileInfo(mediaPath).absoluteFilePath();
    PreparedWav prepared;
    {
        // The lock covers only the copy; the file checks below run without it, so slow storage
        // does not hold up other threads.
        QMutexLocker lock(&s_sessionMutex);
        prepared = s_sessionWavs.value(key);
    }
    // An unknown key gives a default entry with an empty wav, which ends here.
    if (prepared.wav.isEmpty() || !stillAsStamped(mediaPath, prepared.media)
        || !stillAsStamped(prepared.wav, prepared.made))
        return QString();
    return prepared.wav;
}

void rememberPreparedWav(const QString &mediaPath, const QString &wavPath)
{
    // Both stamps are taken before locking; an existing entry for the same media is replaced.
    const PreparedWav prepared{fileStampOf(mediaPath), wavPath, fileStampOf(wavPath)};
    QMutexLocker lock(&s_sessionMutex);
    s_sessionWavs.insert(QFileInfo(mediaPath).absoluteFilePath(), prepared);
}

void forgetPreparedWavs()
{
    QMutexLocker lock(&s_sessionMutex);
    s_sessionWavs.clear();
}
