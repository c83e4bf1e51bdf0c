// Helpers shared by the fuzz targets of the Qt readers.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QDir>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace fuzzinput {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// Puts the input into an in-memory file and returns a path that opens it;
// readers that take a path read it from there.
inline QString asFile(const uint8_t *data, size_t size)
{
    static const int fd = memfd_create("fuzzinput", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0)
        return QString();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

// A folder of this process for readers that write files and sync them: in
// memory (/dev/shm) where there is one, so that a sync costs nothing.
inline QString scratchFolder(const QString &name)
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString folder = base + QStringLiteral("/quvexa-fuzz-") + QString::number(getpid()) + QLatin1Char('-') + name;
    static QStringList made;
    if (!made.contains(folder)) {
        if (made.isEmpty())
            std::atexit([] {
                for (const QString &path : qAsConst(made))
                    QDir(path).removeRecursively();
            });
        made << folder;
    }
    QDir().mkpath(folder);
    return folder;
}

// Readers print notes through qDebug; a fuzz run wants none of them.
inline void quiet()
{
    static const bool once = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    (void)once;
}

} // namespace fuzzinput
