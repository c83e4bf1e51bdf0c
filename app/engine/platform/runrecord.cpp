/*
 * Keeps an append-only log of the temporary paths a process has in use, so that a later process
 * can clean up after it. Opening first sweeps records whose lock is free, then creates and locks a
 * new one; adding and dropping change the list in memory and append a line; finishing deletes what
 * is still listed, then the record. The static scans work from the files on disk alone, replaying
 * each record they read. One mutex guards the members.
 */
#include "runrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kRunsFolder[] = "/runs";
const char kRecordSuffix[] = ".run";

QString runsFolder(const QString &workFolder)
{
    return workFolder + QLatin1String(kRunsFolder);
}

// One line per change: '+' or '-' and the path, percent-encoded so that no
// name can break a line.
QByteArray recordLine(char sign, const QString &path)
{
    // A percent sign is encoded too, so decoding gives back the exact name: adding "/w/job 1"
    // writes "+/w/job%201".
    return sign + QFile::encodeName(path).toPercentEncoding("/") + '\n';
}

// The paths still listed; a last line without its end was cut by the kill.
QStringList listedPaths(const QByteArray &record)
{
    QStringList paths;
    const QList<QByteArray> lines = record.split('\n');
    // Whole lines "+/w/a", "+/w/b", "-/w/a" and then a cut "+/w/c" leave only /w/b. After a whole
    // last line split yields an empty piece, and that is what gets skipped.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.size() < 2)
            continue;
        const QString path = QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(1)));
        if (line.at(0) == '+' && !paths.contains(path))
            paths << path;
        else if (line.at(0) == '-')
            paths.removeAll(path);
    }
    return paths;
}

bool isJobFolder(const QString &workFolder, const QFileInfo &info)
{
    // The parents are compared by location, so another spelling of the work folder still matches,
    // while a folder nested deeper does not.
    return info.isDir() && !info.isSymLink() && info.fileName().startsWith(QLatin1String("job-"))
           && QFileInfo(info.absolutePath()) == QFileInfo(workFolder);
}

bool isPartialOutput(const QFileInfo &info)
{
    // At most one extension may follow the eight characters: "a.partial-0a1b2c3d.mp3" matches,
    // "a.partial-0a1b2c3d.tar.gz" does not.
    static const QRegularExpression partial(QStringLiteral("\\.partial-[0-9a-z]{8}(\\.[^.]*)?$"));
    return info.isFile() && !info.isSymLink() && partial.match(info.fileName()).hasMatch();
}

// Removes what the program made at path; anything else stays.
void removeLeftover(const QString &workFolder, const QString &path)
{
    const QFileInfo info(path);
    if (isJobFolder(workFolder, info))
        QDir(path).removeRecursively();
    else if (isPartialOutput(info))
        QFile::remove(path);
}

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        // An interrupted read is tried again; end of file or another error ends the loop with the
        // bytes gathered so far.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, int(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    return bytes;
}

} // namespace

RunRecord::~RunRecord()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int RunRecord::removeDeadRuns(const QString &workFolder)
{
    const QDir runs(runsFolder(workFolder));
    int removed = 0;
    const QStringList records =
        runs.entryList({QStringLiteral("*") + QLatin1String(kRecordSuffix)}, QDir::Files | QDir::Hidden);
    for (const QString &name : records) {
        const QString path = runs.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A live run holds its lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            for (const QString &leftover : listedPaths(readAll(fd)))
                removeLeftover(workFolder, leftover);
            // The record goes last: if this clean-up is killed midway, the record is still there
            // for a later start to repeat it.
            QFile::remove(path);
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

QSet<QString> RunRecord::pathsOfLiveRuns(const QString &workFolder)
{
    const QDir runs(runsFolder(workFolder));
    QSet<QString> paths;
    const QStringList records =
        runs.entryList({QStringLiteral("*") + QLatin1String(kRecordSuffix)}, QDir::Files | QDir::Hidden);
    for (const QString &name : records) {
        const int fd = ::open(QFile::encodeName(runs.filePath(name)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A live run holds its lock, this one included: the lock belongs to
        // its own open of the record.
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            // A clean-up at work on a dead record holds it exclusively too, so its paths count as
            // live for that moment. Shared requests let several scans overlap without taking each
            // other for a run.
            for (const QString &path : listedPaths(readAll(fd)))
                paths.insert(path);
        }
        ::close(fd);
    }
    return paths;
}

bool RunRecord::open(const QString &workFolder)
{
    QMutexLocker lock(&m_mutex);
    if (m_fd >= 0)
        return false;
    // Runs with m_mutex held, which works because the static function does not take that mutex.
    removeDeadRuns(workFolder);
    const QString runs = runsFolder(workFolder);
    if (::mkdir(QFile::encodeName(runs).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    // Made and locked under a name the clean-up does not look at, so that no
    // other start can take it for a dead run's record before it is locked.
    const QString name = runs + QLatin1Char('/') + QString::number(::getpid()) + QLatin1Char('-')
                         + QString::number(QRandomGenerator::global()->generate(), 36);
    // Process ids get reused, hence the random number in base 36: id 1234 and number 35 give
    // "1234-z.new", then "1234-z.run".
    const QString fresh = name + QStringLiteral(".new");
    const QString record = name + QLatin1String(kRecordSuffix);
    // The lock belongs to the open file, not to its name, so it survives the rename below.
    // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the lock
    // after this run has died.
    const int fd = ::open(QFile::encodeName(fresh).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0
        || ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(record).constData()) != 0) {
        ::close(fd);
        QFile::remove(fresh);
        return false;
    }
    m_fd = fd;
    m_workFolder = workFolder;
    m_recordPath = record;
    m_paths.clear();
    return true;
}

bool RunRecord::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_fd >= 0;
}

void RunRecord::write(char sign, const QString &path)
{
    const QByteArray line = recordLine(sign, path);
    // One write per line: O_APPEND keeps lines whole.
    ssize_t written;
    // EINTR means that nothing was written yet, so repeating cannot double a line.
    do
        written = ::write(m_fd, line.constData(), size_t(line.size()));
    while (written < 0 && errno == EINTR);
}

void RunRecord::add(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&m_mutex);
    if (m_fd < 0 || m_paths.contains(absolute))
        return;
    m_paths << absolute;
    write('+', absolute);
}

void RunRecord::drop(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&m_mutex);
    if (m_fd < 0 || !m_paths.removeOne(absolute))
        return;
    write('-', absolute);
}

QStringList RunRecord::paths() const
{
    QMutexLocker lock(&m_mutex);
    return m_paths;
}

void RunRecord::finish()
{
    QMutexLocker lock(&m_mutex);
    if (m_fd < 0)
        return;
    for (const QString &path : qAsConst(m_paths))
        removeLeftover(m_workFolder, path);
    m_paths.clear();
    // Deleted before the close, so that the name is gone by the time the lock is free.
    QFile::remove(m_recordPath);
    ::close(m_fd);
    m_fd = -1;
}

RunRecord &runRecord()
{
    // Made at the first call and destroyed at normal exit, where the destructor only closes the
    // descriptor; leftovers are removed at once only if finish was called before.
    static RunRecord record;
    return record;
}
