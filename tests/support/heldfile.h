#pragma once

// A file whose reader waits until the test lets it read: a FIFO under the
// file's name. Opening it to read blocks until release() gives the bytes, so
// a test acts while a read is surely under way. Once the first reader has
// the bytes, a plain file with the same bytes takes the FIFO's place, so
// later opens (a second look at the file's start, a stamp) find a file.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <csignal>
#include <cstdio>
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
        // A reader that stops early must not end the test.
        std::signal(SIGPIPE, SIG_IGN);
    }
    ~HeldFile()
    {
        if (m_writer.joinable()) {
            // No reader came: one that reads nothing lets the writer finish.
            int unblock = -1;
            if (!m_opened)
                unblock = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
            m_writer.join();
            if (unblock >= 0)
                ::close(unblock);
        }
        QFile::remove(m_path);
    }
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    QString path() const { return m_path; }
    bool isMade() const { return m_made; }
    bool isReleased() const { return m_writer.joinable(); }

    void release(const QByteArray &bytes)
    {
        if (m_writer.joinable())
            return;
        const QByteArray name = QFile::encodeName(m_path);
        m_writer = std::thread([this, name, bytes] {
            const int fd = ::open(name.constData(), O_WRONLY);
            m_opened = true;
            if (fd < 0)
                return;
            writeAll(fd, bytes);
            const QByteArray plain = name + ".plain";
            const int file = ::open(plain.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file >= 0) {
                writeAll(file, bytes);
                ::close(file);
                std::rename(plain.constData(), name.constData());
            }
            ::close(fd);
        });
    }

private:
    static void writeAll(int fd, const QByteArray &bytes)
    {
        const char *at = bytes.constData();
        qint64 left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(fd, at, size_t(left));
            if (written <= 0)
                return;
            at += written;
            left -= written;
        }
    }

    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_opened{false};
    std::thread m_writer;
};
