#include "safefilewrite.h"

#include "appstate.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

ContentWriter bytesWriter(const QByteArray &bytes)
{
    return [&bytes](QIODevice &device) { return device.write(bytes) == bytes.size(); };
}

void setError(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
}

// Every byte written and flushed to the disk. Qt 5.15's QSaveFile::commit()
// renames even when its own final flush fails, so the flush happens here
// first; fsync then reports what the file system deferred (quota, network).
bool writeAndFlush(QFileDevice &file, const ContentWriter &writeContent, QString *error)
{
    if (!writeContent(file) || !file.flush()) {
        setError(error, file.errorString());
        return false;
    }
    if (::fsync(file.handle()) != 0 && errno != EINVAL) {
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

enum class Outcome { Written, Failed, NoTemporaryFile };

Outcome writeThroughTemporaryFile(const QString &path, const ContentWriter &writeContent, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return Outcome::NoTemporaryFile;
    }
    if (!writeAndFlush(file, writeContent, error)) {
        file.cancelWriting();
        return Outcome::Failed;
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return Outcome::Failed;
    }
    return Outcome::Written;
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
    QTemporaryFile copy(g_tempWavFolder + QStringLiteral("/rewrite-XXXXXX"));
    if (!copy.open() || !writeAndFlush(copy, bytesWriter(old), error))
        return false;
    if (overwrite(file, writeContent, error))
        return true;
    if (!overwrite(file, bytesWriter(old), nullptr))
        copy.setAutoRemove(false);  // the only whole copy left
    return false;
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
