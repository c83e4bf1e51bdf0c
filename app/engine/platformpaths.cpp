/*
 * Works out where data and temporary files go and which helper programs to run. The functions
 * share no state, and those that return a path give an empty string when they find none.
 * privateTempFolderPath only builds a name; ensurePrivateFolder is what creates a folder and
 * checks it.
 */
#include "platformpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

QString dataRootFolder()
{
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty())
        return QDir::cleanPath(appData);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

bool ensurePrivateFolder(const QString &path, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no folder given"));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    struct stat st;
    // Also done when the folder already existed. lstat does not follow a link, so a link to a
    // folder is refused as well.
    if (::lstat(native.constData(), &st) != 0)
        return fail(QStringLiteral("cannot examine %1").arg(path));
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("%1 is not a folder").arg(path));
    if (st.st_uid != ::getuid())
        return fail(QStringLiteral("%1 belongs to another user").arg(path));
    // One right for group or others is enough to refuse: 0750 & 077 leaves 050. The folder's mode
    // is not changed.
    if ((st.st_mode & 077) != 0)
        return fail(QStringLiteral("%1 is open to other users (mode %2)")
                        .arg(path).arg(st.st_mode & 0777, 3, 8, QLatin1Char('0')));
    return true;
}

QString privateTempFolderPath(const QString &baseName)
{
    // Qt reports an empty temporary path when TMPDIR names a missing folder:
    // never fall back to the file-system root.
    if (QDir::tempPath().isEmpty() || !QFileInfo(QDir::tempPath()).isDir())
        return QString();
    return QStringLiteral("%1/%2-%3").arg(QDir::tempPath(), baseName).arg(::getuid());
}

QString createJobFolder(const QString &parent)
{
    QTemporaryDir dir(parent + QStringLiteral("/job-XXXXXX"));
    if (!dir.isValid())
        return QString();
    // Otherwise dir would delete the folder on return; from here on its removal is up to the
    // caller.
    dir.setAutoRemove(false);
    return dir.path();
}

static QString findProgram(const char *envName, const QString &name)
{
    const QString fromEnv = qEnvironmentVariable(envName);
    if (!fromEnv.isEmpty())
        return fromEnv;
    // applicationDirPath needs an application object; without one the search goes straight on to
    // PATH.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return QStandardPaths::findExecutable(name);
}

QString ffmpegProgram()
{
    return findProgram("QUVEXA_FFMPEG", QStringLiteral("ffmpeg"));
}

QString ffprobeProgram()
{
    return findProgram("QUVEXA_FFPROBE", QStringLiteral("ffprobe"));
}
