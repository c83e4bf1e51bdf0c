#include "safefilewrite.h"

#include "appstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String kTemporaryMark(".quvexa-");
const QLatin1String kTemporarySuffix(".tmp");
const int kRandomLength = 6;
const QLatin1String kRewriteCopyPrefix("rewrite-");

ContentWriter bytesWriter(const QByteArray &bytes)
{
    return [&bytes](QIODevice &device) { return device.write(bytes) == bytes.size(); };
}

void setError(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Every byte written and flushed to the disk; fsync reports what the file
// system deferred (quota, network).
bool writeAndFlush(QFile &file, const ContentWriter &writeContent, QString *error)
{
    if (!writeContent(file) || !file.flush()) {
        setError(error, file.errorString());
        return false;
    }
    if (::fsync(file.handle()) != 0 && errno != EINVAL) {
        setError(error, systemError());
        return false;
    }
    return true;
}

QString randomPart()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString part;
    for (int i = 0; i < kRandomLength; ++i)
        part += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return part;
}

// A new file at pathOf with "%1" made unique, locked while it is written: a
// file of this kind that nobody holds locked was left by a write that was
// killed. mode as open(2) takes it (the umask applies). -1 when none can be
// made.
int createLockedFile(const QString &pathOf, QString *made, mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = pathOf.arg(randomPart());
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        ::flock(fd, LOCK_EX);
        *made = path;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// True when the file is held by no writer (its lock is free).
bool isLeftOver(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

bool hasTemporaryName(const QString &name, const QString &of)
{
    return name.size() == of.size() + kTemporaryMark.size() + kRandomLength + kTemporarySuffix.size()
        && name.startsWith(of) && name.midRef(of.size()).startsWith(kTemporaryMark)
        && name.endsWith(kTemporarySuffix);
}

// Temporary files a killed write of the same file left beside it.
void removeLeftOverTemporaryFiles(const QFileInfo &target)
{
    const QDir folder = target.absoluteDir();
    const QString name = target.fileName();
    const QStringList candidates =
        folder.entryList({QStringLiteral("*") + kTemporaryMark + QStringLiteral("*") + kTemporarySuffix},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &candidate : candidates) {
        if (hasTemporaryName(candidate, name) && isLeftOver(folder.filePath(candidate)))
            QFile::remove(folder.filePath(candidate));
    }
}

enum class Outcome { Written, Failed, NoTemporaryFile };

Outcome writeThroughTemporaryFile(const QString &path, const ContentWriter &writeContent, QString *error)
{
    QFileInfo target(path);
    // A link is followed: the file it points at is replaced, the link stays.
    if (target.isSymLink())
        target = QFileInfo(target.symLinkTarget());
    if (target.exists() && !target.isWritable()) {
        setError(error, QStringLiteral("Permission denied"));
        return Outcome::Failed;
    }
    removeLeftOverTemporaryFiles(target);
    const QString pattern = target.absoluteFilePath() + kTemporaryMark + QStringLiteral("%1") + kTemporarySuffix;
    QString temporaryPath;
    const int fd = createLockedFile(pattern, &temporaryPath, 0666);
    if (fd < 0) {
        setError(error, systemError());
        return Outcome::NoTemporaryFile;
    }
    // The new file keeps the old one's permissions.
    struct stat old;
    if (::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    QFile file;
    bool written = file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)
        && writeAndFlush(file, writeContent, error);
    if (written && ::rename(QFile::encodeName(temporaryPath).constData(),
                            QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        setError(error, systemError());
        written = false;
    }
    if (!written)
        ::unlink(QFile::encodeName(temporaryPath).constData());
    file.close();
    ::close(fd);
    return written ? Outcome::Written : Outcome::Failed;
}

// Writes over the old bytes without cutting the file first, so on a full
// disk the old content's blocks stay allocated for putting it back.
bool overwrite(QFile &file, const ContentWriter &writeContent, QString *error)
{
    if (!file.seek(0)) {
        setError(error, file.errorString());
        return false;
    }
    if (!writeAndFlush(file, writeContent, error))
        return false;
    if (!file.resize(file.pos())) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

// The copy of an old content in the work folder: the length of the file's
// path, a line end, the path, then the content.
QByteArray rewriteCopyHeader(const QString &path)
{
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    return QByteArray::number(name.size()) + '\n' + name;
}

bool readRewriteCopy(const QByteArray &copy, QString *path, QByteArray *old)
{
    const int lineEnd = copy.indexOf('\n');
    bool ok = false;
    const int length = copy.left(lineEnd).toInt(&ok);
    if (lineEnd < 0 || !ok || length <= 0 || copy.size() - lineEnd - 1 < length)
        return false;
    *path = QFile::decodeName(copy.mid(lineEnd + 1, length));
    *old = copy.mid(lineEnd + 1 + length);
    return true;
}

bool rewriteInPlace(const QString &path, const ContentWriter &writeContent, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        setError(error, file.errorString());
        return false;
    }
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError || old.size() != file.size()) {
        setError(error, file.errorString());
        return false;
    }
    // Without a copy of the old content the file is not touched.
    if (g_tempWavFolder.isEmpty()) {
        setError(error, QStringLiteral("no work folder for a copy of the old content"));
        return false;
    }
    QString copyPath;
    const int fd = createLockedFile(g_tempWavFolder + QLatin1Char('/') + kRewriteCopyPrefix + QStringLiteral("%1")
                                        + kTemporarySuffix,
                                    &copyPath, 0600);
    if (fd < 0) {
        setError(error, systemError());
        return false;
    }
    QFile copy;
    const QByteArray header = rewriteCopyHeader(path);
    const bool kept = copy.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)
        && writeAndFlush(copy, [&](QIODevice &device) {
               return device.write(header) == header.size() && device.write(old) == old.size();
           }, error);
    bool written = kept && overwrite(file, writeContent, error);
    // The copy stays when it is the only whole old content left.
    if (!kept || written || overwrite(file, bytesWriter(old), nullptr))
        ::unlink(QFile::encodeName(copyPath).constData());
    copy.close();
    ::close(fd);
    return written;
}

// Puts the copy's old content back into its file when the file differs.
bool restoreFromCopy(const QByteArray &copy)
{
    QString path;
    QByteArray old;
    if (!readRewriteCopy(copy, &path, &old))
        return true;
    QFile file(path);
    if (!file.exists())
        return true;  // removed since: not made again
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    if (file.readAll() == old)
        return true;
    return overwrite(file, bytesWriter(old), nullptr);
}

} // namespace

bool writeFileSafely(const QString &path, const QByteArray &bytes, InPlaceRewrite inPlace, QString *error)
{
    return writeFileSafely(path, bytesWriter(bytes), inPlace, error);
}

bool writeFileSafely(const QString &path, const ContentWriter &writeContent, InPlaceRewrite inPlace,
                     QString *error)
{
    const Outcome outcome = writeThroughTemporaryFile(path, writeContent, error);
    if (outcome != Outcome::NoTemporaryFile)
        return outcome == Outcome::Written;
    if (inPlace == InPlaceRewrite::Refused || !QFileInfo(path).isFile())
        return false;
    return rewriteInPlace(path, writeContent, error);
}

bool isRewriteCopyName(const QString &fileName)
{
    return fileName.startsWith(kRewriteCopyPrefix) && fileName.endsWith(kTemporarySuffix);
}

int restoreInterruptedRewrites(const QString &workFolder)
{
    if (workFolder.isEmpty())
        return 0;
    const QDir folder(workFolder);
    const QStringList copies =
        folder.entryList({kRewriteCopyPrefix + QStringLiteral("*") + kTemporarySuffix}, QDir::Files | QDir::Hidden);
    int handled = 0;
    for (const QString &name : copies) {
        const QString path = folder.filePath(name);
        QFile copy(path);
        if (!copy.open(QIODevice::ReadOnly) || ::flock(copy.handle(), LOCK_EX | LOCK_NB) != 0)
            continue;  // a running write holds it
        if (restoreFromCopy(copy.readAll())) {
            QFile::remove(path);
            ++handled;
        }
    }
    return handled;
}
