/*
 * Works out the program's folders and helper programs and keeps work files private to the current
 * user. At start-up prepareWorkFolder creates or repairs the per-user folder under the temporary
 * path; later createJobFolder makes a subfolder for each job and enters it in the run record, and
 * removeJobFolder deletes it and drops the entry. programAudioTools bundles these steps for audio
 * preparation. Failures come back as empty strings or as a reason text.
 */
#include "platformpaths.h"

#include "appstate.h"
#include "audioprepare.h"
#include "runrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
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
    // Creating first and accepting EEXIST leaves no gap between a test for the folder and its
    // creation. EEXIST only says that the name is taken, by whatever it may be, so the checks
    // below decide whether it will do.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    struct stat st;
    // lstat does not follow a symbolic link, so a link fails the S_ISDIR test even when it points
    // to a folder.
    if (::lstat(native.constData(), &st) != 0)
        return fail(QStringLiteral("cannot examine %1").arg(path));
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("%1 is not a folder").arg(path));
    if (st.st_uid != ::getuid())
        return fail(QStringLiteral("%1 belongs to another user").arg(path));
    // The mask covers the group and other bits: 0755 & 077 is 055 and is refused, while 0700 gives
    // 0.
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
    // With "/tmp", base name "work" and user id 1000 this gives "/tmp/work-1000", so users who
    // share a temporary folder get different names.
    return QStringLiteral("%1/%2-%3").arg(QDir::tempPath(), baseName).arg(::getuid());
}

namespace {

QString systemError()
{
    // Reads errno at the moment of the call, so it has to follow the failed system call directly.
    return QString::fromLocal8Bit(strerror(errno));
}

// True when an entry directly inside folder belongs to another user.
bool holdsOthersFiles(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                     | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        struct stat st;
        const QByteArray entry = QFile::encodeName(folder + QLatin1Char('/') + name);
        // lstat judges a link by its own owner, not by the owner of its target.
        if (::lstat(entry.constData(), &st) == 0 && st.st_uid != ::getuid())
            return true;
    }
    return false;
}

// An existing folder of ours: closes it to others when it is open. Works on
// the opened folder itself, so nothing can be swapped in between.
void checkExistingWorkFolder(WorkFolderCheck &check)
{
    const QByteArray native = QFile::encodeName(check.path);
    // A plain file or a link in the folder's place makes this fail with ENOTDIR or ELOOP, which
    // get their own message below. O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        check.reason = errno == ENOTDIR || errno == ELOOP
            ? QStringLiteral("工作文件夹“%1”的位置被一个文件或符号链接占用。").arg(check.path)
            : QStringLiteral("无法打开工作文件夹“%1”：%2").arg(check.path, systemError());
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        check.reason = QStringLiteral("无法打开工作文件夹“%1”：%2").arg(check.path, systemError());
    } else if (st.st_uid != ::getuid()) {
        check.reason = QStringLiteral("工作文件夹“%1”属于其他用户。").arg(check.path);
    } else if ((st.st_mode & 077) != 0) {
        // The contents are looked at before the mode is changed, so a folder that is refused for
        // others' files keeps its mode.
        if (holdsOthersFiles(check.path))
            check.reason = QStringLiteral("工作文件夹“%1”曾对其他用户开放，其中有其他用户的文件。").arg(check.path);
        else if (::fchmod(fd, 0700) != 0)
            check.reason = QStringLiteral("无法修改工作文件夹“%1”的权限：%2").arg(check.path, systemError());
        else
            check.repaired = true;
    }
    ::close(fd);
}

} // namespace

WorkFolderCheck prepareWorkFolder(const QString &baseName)
{
    WorkFolderCheck check;
    const QString temp = QDir::tempPath();
    check.path = privateTempFolderPath(baseName);
    if (check.path.isEmpty()) {
        // An empty temporary path has no name to show, so the message then quotes TMPDIR itself.
        const QString named = temp.isEmpty() ? qEnvironmentVariable("TMPDIR") : temp;
        check.reason = QStringLiteral("临时文件夹“%1”不存在或不是文件夹，请检查环境变量 TMPDIR。").arg(named);
        return check;
    }
    const QByteArray native = QFile::encodeName(check.path);
    if (::mkdir(native.constData(), 0700) != 0) {
        if (errno != EEXIST) {
            check.reason = QStringLiteral("无法创建工作文件夹“%1”：%2").arg(check.path, systemError());
            return check;
        }
        checkExistingWorkFolder(check);
        if (!check.reason.isEmpty())
            return check;
    }
    QString error;
    // New and repaired folders pass through here too, so usable is set only after owner and mode
    // were read back from the file system.
    if (!ensurePrivateFolder(check.path, &error)) {
        check.reason = QStringLiteral("无法使用工作文件夹“%1”：%2").arg(check.path, error);
        return check;
    }
    check.usable = true;
    return check;
}

QString createJobFolder(const QString &parent)
{
    QTemporaryDir dir(parent + QStringLiteral("/job-XXXXXX"));
    if (!dir.isValid())
        return QString();
    // Without this the destructor of dir would delete the new folder on return.
    dir.setAutoRemove(false);
    runRecord().add(dir.path());
    return dir.path();
}

void removeJobFolder(const QString &path)
{
    // QDir takes an empty path as the current folder, which removeRecursively would then delete.
    if (path.isEmpty())
        return;
    QDir(path).removeRecursively();
    runRecord().drop(path);
}

JobFolderHold holdJobFolder(const QString &path)
{
    // The deleter removes the folder on disk before it frees the string that names it.
    return JobFolderHold(new QString(path), [](const QString *folder) {
        removeJobFolder(*folder);
        delete folder;
    });
}

static QString findProgram(const char *envName, const QString &name)
{
    const QString fromEnv = qEnvironmentVariable(envName);
    if (!fromEnv.isEmpty())
        return fromEnv;
    // applicationDirPath needs an application object; without one the search goes on to PATH.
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

AudioTools programAudioTools()
{
    AudioTools tools;
    tools.ffmpeg = ffmpegProgram();
    tools.makeJobFolder = [] {
        // Runs at each call, not when the tools are put together, so the folder is created again
        // if it has gone since start-up.
        if (g_tempWavFolder.isEmpty() || !ensurePrivateFolder(g_tempWavFolder))
            return QString();
        return createJobFolder(g_tempWavFolder);
    };
    tools.removeJobFolder = removeJobFolder;
    return tools;
}
