#include "audioprepare.h"

#include "ffmpegfailure.h"

#include "appstate.h"
#include "platformpaths.h"
#include "wavfile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr float FullScale = 32767.0f;
constexpr int LoudEnough = 20000;
constexpr int PollMs = 50;
constexpr int KeptOutputBytes = 400;

// Every preparation of the process runs alone.
QMutex s_prepareMutex;

// A file as it was when it was prepared or made.
struct FileStamp
{
    qint64 size = -1;
    QDateTime modified;

    static FileStamp of(const QString &path)
    {
        const QFileInfo info(path);
        return info.isFile() ? FileStamp{info.size(), info.lastModified()} : FileStamp();
    }
    bool operator==(const FileStamp &other) const
    {
        return size >= 0 && size == other.size && modified == other.modified;
    }
};

struct PreparedWav
{
    FileStamp media;
    QString wav;
    FileStamp made;
};

QMutex s_sessionMutex;
QHash<QString, PreparedWav> s_sessionWavs;  // by the media's full path

// "HH:MM:SS.xx" at the start of text; negative when it is not one.
double clockSeconds(const QByteArray &text)
{
    int end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != ',')
        ++end;
    const QList<QByteArray> parts = text.left(end).split(':');
    if (parts.size() != 3)
        return -1;
    bool okH = false, okM = false, okS = false;
    const double seconds = parts[0].toInt(&okH) * 3600.0 + parts[1].toInt(&okM) * 60.0
                           + parts[2].toDouble(&okS);
    return okH && okM && okS ? seconds : -1;
}

} // namespace

bool PrepareControl::cancelled() const
{
    return cancel || QThread::currentThread()->isInterruptionRequested();
}

bool FfmpegProgress::feed(const QByteArray &text)
{
    m_pending += text;
    const double before = share();
    for (;;) {
        const int cr = m_pending.indexOf('\r');
        const int lf = m_pending.indexOf('\n');
        const int end = cr < 0 ? lf : lf < 0 ? cr : qMin(cr, lf);
        if (end < 0)
            break;
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        const int duration = line.indexOf("Duration: ");
        if (duration >= 0 && m_duration <= 0)
            m_duration = clockSeconds(line.mid(duration + 10));
        const int time = line.lastIndexOf("time=");
        if (time >= 0)
            m_time = qMax(m_time, clockSeconds(line.mid(time + 5)));
    }
    if (m_pending.size() > KeptOutputBytes)
        m_pending = m_pending.right(KeptOutputBytes);
    return share() != before;
}

double FfmpegProgress::share() const
{
    return m_duration > 0 && m_time > 0 ? qMin(1.0, m_time / m_duration) : 0.0;
}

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

namespace {

// One ffmpeg child process, the end of its log kept for an error report and
// fed to its progress.
class FfmpegChild
{
public:
    // False (said on standard output) when it could not be started.
    bool start(const QStringList &arguments)
    {
        const QString program = ffmpegProgram();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardInputFile(QProcess::nullDevice());
        if (!program.isEmpty()) {
            m_process.start(program, arguments);
            m_process.waitForStarted(-1);
        }
        if (program.isEmpty() || m_process.state() == QProcess::NotRunning) {
            std::printf("CreateProcess [%s %s]failed (%d).\n", qPrintable(program),
                        qPrintable(arguments.join(QLatin1Char(' '))), int(m_process.error()));
            std::fflush(stdout);
            return false;
        }
        return true;
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Waits up to ms for it to end; true once it has.
    bool waitEnded(int ms) { return !running() || m_process.waitForFinished(ms) || !running(); }
    // Takes what it logged since; true when its progress moved.
    bool readLog()
    {
        const QByteArray more = m_process.readAll();
        m_log = (m_log + more).right(KeptOutputBytes);
        return m_progress.feed(more);
    }
    double share() const { return m_progress.share(); }
    bool succeeded() const
    {
        return !running() && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    void kill()
    {
        if (!running())
            return;
        m_process.kill();
        m_process.waitForFinished(-1);
    }
    void reportFailure() const
    {
        qWarning("ffmpeg ended with code %d: %s", m_process.exitCode(), m_log.right(400).trimmed().constData());
    }
    // Why it failed in ffmpeg's own words; its exit code when it said nothing.
    QString failureReason() const
    {
        const QString reason = ffmpegFailureReason(QString::fromLocal8Bit(m_log).split(QRegularExpression(QStringLiteral("[\r\n]"))));
        return reason.isEmpty() ? QStringLiteral("ffmpeg 退出码 %1").arg(m_process.exitCode()) : reason;
    }

private:
    QProcess m_process;
    QByteArray m_log;
    FfmpegProgress m_progress;
};

// Lets a child blocked in opening the pipe go on once its partner has ended:
// a writer then finds no reader (its writes fail), a reader the end of the data.
void releasePipe(const QString &pipe)
{
    const QByteArray name = QFile::encodeName(pipe);
    for (int mode : {O_RDONLY, O_WRONLY}) {
        const int fd = ::open(name.constData(), mode | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
}

// Runs the argument lists as ffmpeg children side by side, started in their
// order, until every one has ended; true when all exited with code 0. A
// cancel or any failure kills the others. Together they make count steps
// from step on; progress follows the first one's log.
bool runFfmpegTogether(const QList<QStringList> &runs, const QString &pipe, PrepareControl *control,
                       int step, int steps)
{
    std::vector<std::unique_ptr<FfmpegChild>> children;
    bool ok = true;
    for (const QStringList &arguments : runs) {
        children.push_back(std::make_unique<FfmpegChild>());
        if (!children.back()->start(arguments)) {
            if (control)
                control->failure = QStringLiteral("无法启动 ffmpeg");
            ok = false;
            break;
        }
    }
    const int count = int(runs.size());
    while (ok) {
        bool anyRunning = false;
        for (const auto &child : children) {
            if (!child->waitEnded(anyRunning ? 0 : PollMs))
                anyRunning = true;
            if (!child->running() && !child->succeeded()) {
                child->readLog();
                child->reportFailure();
                if (control && control->failure.isEmpty() && !control->cancelled())
                    control->failure = child->failureReason();
                ok = false;
            }
        }
        if (control && control->cancelled())
            ok = false;
        if (!ok || !anyRunning)
            break;
        if (!pipe.isEmpty()
            && std::any_of(children.begin(), children.end(), [](const auto &c) { return !c->running(); }))
            releasePipe(pipe);
        const bool moved = children.front()->readLog();
        for (std::size_t i = 1; i < children.size(); ++i)
            children[i]->readLog();
        if (control && control->progress && moved)
            control->progress(int((step + children.front()->share() * count) * 100 / steps));
    }
    for (const auto &child : children)
        child->kill();
    return ok && !(control && control->cancelled());
}

// A named pipe only this user can open; false where the file system has none.
bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) == 0;
}

} // namespace

bool runFfmpeg(const QStringList &arguments, PrepareControl *control, int step, int steps)
{
    return runFfmpegTogether({arguments}, QString(), control, step, steps);
}

int prepareAudio(const QString &source, const QString &destination, PrepareControl *control)
{
    std::unique_lock<QMutex> locker(s_prepareMutex, std::defer_lock);
    while (!locker.try_lock_for(std::chrono::milliseconds(PollMs))) {
        if (control && control->cancelled())
            return -1;
    }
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

    // The extracted audio streams through a named pipe into the resampling
    // step, which runs at the same time: no full-rate copy is written to
    // disk and the two take little longer than one.
    constexpr int Steps = 3;
    const QStringList extract = extractAudioArguments(QFileInfo(source).absoluteFilePath(), raw);
    const QStringList resample = resampleArguments(raw, raw1);
    bool ok = makePipe(raw) ? runFfmpegTogether({extract, resample}, raw, control, 0, Steps)
                            : runFfmpeg(extract, control, 0, Steps) && runFfmpeg(resample, control, 1, Steps);
    QFile::remove(raw);  // the largest file, not needed any more
    if (ok) {
        float gain = 0;
        if (measureNormalizeGain(raw1, &gain))
            ok = runFfmpeg(gainArguments(raw1, destination, gain), control, 2, Steps);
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

QString wavForMedia(const QString &mediaPath, const QString &folder, bool reuseExisting,
                    PrepareControl *control)
{
    if (isWav16kMono(mediaPath))
        return mediaPath;
    if (reuseExisting) {
        const QString prepared = sessionPreparedWav(mediaPath);
        if (!prepared.isEmpty())
            return prepared;
    }
    const QString wav = preparedWavPath(folder, mediaPath);
    if (reuseExisting && isWav16kMono(wav)
        && QFileInfo(wav).lastModified() >= QFileInfo(mediaPath).lastModified()) {
        rememberPreparedWav(mediaPath, wav);
        return wav;
    }
    if (prepareAudio(mediaPath, wav, control) != 0)
        return QString();
    rememberPreparedWav(mediaPath, wav);
    return wav;
}

QString sessionPreparedWav(const QString &mediaPath)
{
    const QString key = QFileInfo(mediaPath).absoluteFilePath();
    PreparedWav prepared;
    {
        QMutexLocker lock(&s_sessionMutex);
        prepared = s_sessionWavs.value(key);
    }
    if (prepared.wav.isEmpty() || !(FileStamp::of(mediaPath) == prepared.media)
        || !(FileStamp::of(prepared.wav) == prepared.made))
        return QString();
    return prepared.wav;
}

void rememberPreparedWav(const QString &mediaPath, const QString &wavPath)
{
    const PreparedWav prepared{FileStamp::of(mediaPath), wavPath, FileStamp::of(wavPath)};
    QMutexLocker lock(&s_sessionMutex);
    s_sessionWavs.insert(QFileInfo(mediaPath).absoluteFilePath(), prepared);
}

void forgetPreparedWavs()
{
    QMutexLocker lock(&s_sessionMutex);
    s_sessionWavs.clear();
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
