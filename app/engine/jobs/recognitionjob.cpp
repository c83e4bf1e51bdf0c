#include "recognitionjob.h"

#include "appstate.h"
#include "audioprepare.h"
#include "ffmpegrun.h"
#include "localcodec.h"
#include "platformpaths.h"
#include "preparedwav.h"
#include "safefilewrite.h"
#include "scripttexts.h"
#include "servicecontext.h"
#include "subtitleformats.h"
#include "textencoding.h"
#include "wavfile.h"

#include "quvexasvc.h"
#include "runrecord.h"

#include <QFileInfo>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// What the library's progress callback needs to reach the caller.
struct ProgressForwarder
{
    SrtProgressCallback callback = nullptr;
    void *owner = nullptr;
    int lastStage = -1;
    int lastPercent = -1;

    void forward(SrtProgressInfo info)
    {
        info.owner = owner;
        if (callback)
            callback(&info);
    }
};

int percentOf(const SrtProgressInfo &info)
{
    if (info.total <= 0)
        return 0;
    return int(qBound<qint64>(0, qint64(info.pos) * 100 / info.total, 100));
}

// Hands a step on only when the stage or the whole percent changes; the
// final step is reported by the job itself once the result is parsed.
void progressAdapter(ProgressRecord *record)
{
    auto *forwarder = static_cast<ProgressForwarder *>(record->user);
    const SrtProgressInfo info = parseProgressText(record->text);
    if (info.stage == 4)
        return;
    const int percent = percentOf(info);
    if (info.stage == forwarder->lastStage && percent == forwarder->lastPercent)
        return;
    forwarder->lastStage = info.stage;
    forwarder->lastPercent = percent;
    forwarder->forward(info);
}

bool isSubRipFile(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("srt"), Qt::CaseInsensitive) == 0;
}

// Replaces a SubRip file by its entries' texts, one entry per line; the lines
// of a several-line entry are joined by a blank. False when it holds no text.
bool writeEntryTexts(const QString &subRipPath, const QString &destinationPath)
{
    SrtEntryList entries;
    if (!loadSubtitleResultFile(subRipPath, entries) || entries.isEmpty())
        return false;
    QByteArray lines;
    for (const SrtEntry &entry : qAsConst(entries)) {
        QByteArray text = entry.text;
        lines += text.replace('\n', ' ') + "\r\n";
    }
    return writeFileSafely(destinationPath, lines);
}

// The script's text as a file: copy in codec when the script is UTF-8, the
// script itself otherwise. A SubRip file becomes its entries' texts (in
// copy), never with its index and time lines.
QString scriptCopy(const QString &scriptPath, const QString &copy, QTextCodec *codec)
{
    const QString local = convertTextFile(scriptPath, copy, codec) == ConvertedFromUtf8 ? copy : scriptPath;
    if (!isSubRipFile(scriptPath) || !QFileInfo::exists(local))
        return local;
    // Without text the copy is missing and the library reports the script as
    // unreadable, rather than an empty script turning into a recognition.
    if (!writeEntryTexts(local, copy))
        QFile::remove(copy);
    return copy;
}

QString jobFolderCopyPath(const QString &jobFolder, const QString &scriptPath, const QString &suffix)
{
    return jobFolder + QLatin1Char('/') + QFileInfo(scriptPath).fileName() + suffix;
}

// A script in the local code page (GB18030) with characters GBK cannot hold:
// its copy in GBK, those characters "?" as from a UTF-8 script, instead of
// bytes the service would misread.
QString inServiceCodePage(const QString &path, const QString &copy)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return path;
    const QString text = fromLocalText(file.readAll());
    if (codecHolds(serviceCodec(), text))
        return path;
    return writeFileSafely(copy, toServiceText(text)) ? copy : path;
}

// Where the script is sent from: a copy in the job folder in the service's
// code page (GBK) when it is UTF-8, SubRip or holds what GBK cannot, the
// script itself otherwise.
QString scriptToSend(const QString &scriptPath, const QString &jobFolder)
{
    if (jobFolder.isEmpty())
        return scriptPath;
    const QString copy = jobFolderCopyPath(jobFolder, scriptPath, QStringLiteral(".txt"));
    return inServiceCodePage(scriptCopy(scriptPath, copy, serviceCodec()), copy);
}

// The sent script's lines beside the user's own; empty when the script went
// out as the user's file.
ScriptTexts scriptTexts(const QString &scriptPath, const QString &sentPath, const QString &jobFolder)
{
    if (jobFolder.isEmpty() || sentPath == scriptPath)
        return {};
    const QString written =
        scriptCopy(scriptPath, jobFolderCopyPath(jobFolder, scriptPath, QStringLiteral(".user.txt")), localCodec());
    return {textFileLines(sentPath), textFileLines(written)};
}

QString afterLastSeparator(const QString &path)
{
    const int slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

// A file listed in the run's record while it is in use.
class InUse
{
public:
    explicit InUse(const QString &path)
        : m_path(path)
    {
        runRecord().add(m_path);
    }
    ~InUse() { runRecord().drop(m_path); }
    InUse(const InUse &) = delete;
    InUse &operator=(const InUse &) = delete;

private:
    QString m_path;
};

int failureCode()
{
    return errnum != 0 ? errnum : -2;
}

}  // namespace

SrtProgressInfo parseProgressText(const char *text)
{
    SrtProgressInfo info;
    if (text)
        std::sscanf(text, "%d,%d,%d", &info.total, &info.pos, &info.stage);
    return info;
}

int runRecognitionJob(const QString &mediaPath, const QString &scriptPath, const QString &session,
                      const QString &userName, bool recognition, SrtEntryList &entries,
                      SrtProgressCallback callback, void *owner, QString *wavPath)
{
    const QByteArray sessionBytes = toServiceText(session);
    const QByteArray userBytes = toServiceText(userName);
    const bool withScript = !scriptPath.isEmpty() && !recognition;

    const QString jobFolder = withScript ? createJobFolder(g_tempWavFolder) : QString();
    const QString script = withScript ? scriptToSend(scriptPath, jobFolder) : QString();
    const ScriptTexts texts = withScript ? scriptTexts(scriptPath, script, jobFolder) : ScriptTexts();

    // The WAV in the work folder is in use until the upload ended: clearing
    // the cache, in this instance or another, leaves it.
    const InUse prepared(preparedWavPath(g_tempWavFolder, mediaPath));
    // A WAV prepared earlier in the session (by any page) is sent as it is.
    PrepareControl control;  // follows the thread's interruption
    QString wav = sessionPreparedWav(mediaPath);
    if (wav.isEmpty())
        wav = wavForMedia(programAudioTools(), mediaPath, g_tempWavFolder, ExistingWav::Remake, &control);
    if (control.cancelled()) {
        removeJobFolder(jobFolder);
        return kSrtJobStopped;
    }
    if (wav.isEmpty())
        wav = preparedWavPath(g_tempWavFolder, mediaPath);  // the library reports it missing
    if (wavPath)
        *wavPath = wav;

    const QByteArray wavBytes = QFile::encodeName(wav);
    const QByteArray scriptBytes = QFile::encodeName(script);
    const QByteArray typeBytes = toServiceText(afterLastSeparator(mediaPath));
    char *finger = file_finger(QFile::encodeName(mediaPath).constData());

    ProgressForwarder forwarder;
    forwarder.callback = callback;
    forwarder.owner = owner;
    ProgressRecord record{nullptr, &forwarder};
    AudioJobInfo info{};
    info.seconds = wavDurationSeconds(wav);
    info.type = typeBytes.constData();
    info.size = int(qMin<qint64>(mediaFileSize(mediaPath), INT_MAX));
    info.source_finger = finger;
    info.progress = &record;
    info.callback = progressAdapter;

    int code = 0;
    QByteArray resultText;
    errnum = 0;
    ServiceContext *context = openServiceSession();
    if (!context) {
        code = failureCode();
    } else {
        // The upload stage begins with the request, before its first block
        // is through: from here on the service may charge.
        SrtProgressInfo sending;
        sending.stage = 1;
        forwarder.lastStage = 1;
        forwarder.lastPercent = 0;
        forwarder.forward(sending);
        char *result = nullptr;
        if (subtitle_audio(context, userBytes.constData(), sessionBytes.constData(), wavBytes.constData(),
                           withScript ? scriptBytes.constData() : nullptr, &info, &result) != 0)
            code = failureCode();
        else
            resultText = QByteArray(result ? result : "");
        subtitle_end(context);
    }
    std::free(finger);
    removeJobFolder(jobFolder);
    if (code != 0)
        return code;

    SrtEntryList parsed;
    parseResultText(resultText, parsed, true);
    // The service answers in GBK: lines of the script keep what it cannot hold.
    restoreScriptTexts(parsed, texts);
    entries.swap(parsed);

    SrtProgressInfo finished;
    finished.stage = 4;
    finished.total = 1;
    finished.pos = 1;
    forwarder.forward(finished);
    return 0;
}

int runSrtJob(const SrtJobInput &input, SrtEntryList &entries, SrtProgressCallback callback, void *owner,
              QString *wavPath)
{
    return runRecognitionJob(input.mediaPath, input.scriptPath, input.session, input.userName,
                             input.recognition, entries, callback, owner, wavPath);
}

qint64 mediaFileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

QString jobErrorText(int code)
{
    if (code == -2)
        return QStringLiteral("数据格式错误！");
    return serviceErrorText(code);
}

namespace {

// Why a file cannot be opened for reading; empty when it can.
QString openProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("不存在");
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取");
    return QString();
}

bool isReadableAudio(const QString &wavPath)
{
    return !wavPath.isEmpty() && openProblem(wavPath).isEmpty() && QFileInfo(wavPath).size() > 0;
}

} // namespace

QString jobFailureText(int code, const QString &mediaPath, const QString &scriptPath, const QString &wavPath)
{
    const QString text = jobErrorText(code);
    if (code != kSrtJobFileOpenError)
        return text;
    QString file;
    QString problem;
    for (const QString &path : {mediaPath, scriptPath}) {
        if (path.isEmpty() || !problem.isEmpty())
            continue;
        file = path;
        problem = openProblem(path);
    }
    // Both open: the audio could not be taken from the media.
    if (problem.isEmpty() && !mediaPath.isEmpty() && !isReadableAudio(wavPath)) {
        file = mediaPath;
        problem = QStringLiteral("不是可用的音视频文件");
    }
    if (problem.isEmpty())
        return text;
    return QStringLiteral("%1：“%2”%3").arg(text, QFileInfo(file).fileName(), problem);
}

QString jobStageText(int stage)
{
    switch (stage) {
    case 1:
        return QStringLiteral("正在上传音频...");
    case 2:
        return QStringLiteral("正在上传文本...");
    default:
        return QStringLiteral("正在生成字幕...");
    }
}
