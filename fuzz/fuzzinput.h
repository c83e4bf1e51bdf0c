// Helpers shared by the fuzz targets of the Qt readers.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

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
