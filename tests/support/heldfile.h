#pragma once

// A file whose reader waits until the test lets it read: a FIFO under the
// file's name. Opening it to read blocks until release() gives the bytes, so
// a test acts while a read is surely under way. release() serves the given
// number of opens (a reader that opens the file twice needs two).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class HeldFile
{
public:
    explicit HeldFile(const QString &path)
        : m_path(path)
    {
        QFile::remove(path);
        m_made = mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        // A reader that reads less than it is given closes early.
        std::signal(SIGPIPE, SIG_IGN);
    }
    ~HeldFile()
    {
        if (m_writer.joinable())
            m_writer.join();
        QFile::remove(m_path);
    }
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    QString path() const { return m_path; }
    bool isMade() const { return m_made; }
    bool isReleased() const { return m_writer.joinable(); }

    void release(const QByteArray &bytes, int opens)
    {
        if (m_writer.joinable())
            return;
        const QByteArray name = QFile::encodeName(m_path);
        m_writer = std::thread([name, bytes, opens] {
            for (int i = 0; i < opens; ++i) {
                // The reader before must be gone, or it would read on into
                // this copy instead of meeting the end of the file.
                while (i > 0) {
                    const int probe = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                    if (probe < 0)
                        break;
                    ::close(probe);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                const int fd = ::open(name.constData(), O_WRONLY);
                if (fd < 0)
                    return;
                const char *at = bytes.constData();
                qint64 left = bytes.size();
                while (left > 0) {
                    const ssize_t written = ::write(fd, at, size_t(left));
                    if (written <= 0)
                        break;
                    at += written;
                    left -= written;
                }
                ::close(fd);
            }
        });
    }

private:
    QString m_path;
    bool m_made = false;
    std::thread m_writer;
};
