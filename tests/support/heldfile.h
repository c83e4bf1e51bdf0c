#pragma once

// A file whose reader waits until the test lets it read: a FIFO under the
// file's name. Opening it to read blocks until release() gives the bytes, so
// a test acts while a read is surely under way. Once the first reader has
// the bytes, a plain file with the same bytes takes the FIFO's place, so
// later opens (a second look at the file's start, a stamp) find a file.
//
// No wait is endless: a hold not released within holdMs ends by itself (the
// reader gets an empty file, isReleased() stays false, a warning names the
// file), bytes a reader stops taking for holdMs are dropped, and a reader
// still waiting when the object goes meets the end of the file.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class HeldFile
{
public:
    explicit HeldFile(const QString &path, int holdMs = 60000)
        : m_path(path), m_holdMs(holdMs)
    {
        QFile::remove(path);
        m_made = mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        // A reader that stops early must not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        if (m_made)
            m_writer = std::thread([this] { serve(); });
    }
    ~HeldFile()
    {
        if (m_writer.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_ending = true;
            }
            m_changed.notify_all();
            // A writer waiting for a reader that never came gets this one.
            const int unblock = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    // release() came in time and its bytes go to the reader.
    bool isReleased() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_released && !m_expired;
    }

    // The hold ended by itself, unreleased.
    bool hasExpired() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_expired;
    }

    void release(const QByteArray &bytes)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_released || m_expired)
                return;
            m_released = true;
            m_bytes = bytes;
        }
        m_changed.notify_all();
    }

private:
    void serve()
    {
        QByteArray bytes;
        bool ending = false;
        bool expired = false;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait_for(lock, std::chrono::milliseconds(m_holdMs), [this] { return m_released || m_ending; });
            ending = m_ending;
            expired = m_expired = !m_released && !m_ending;
            bytes = m_bytes;
        }
        const QByteArray name = QFile::encodeName(m_path);
        if (ending) {
            // A reader still waiting meets the end of the file.
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            return;
        }
        if (expired)
            qWarning("%s was not released within %d ms: its reader gets an empty file", name.constData(), m_holdMs);
        // Waits for a reader; the destructor brings one when none came.
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        if (!isEnding()) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            writeAll(fd, bytes, m_holdMs);
            const QByteArray plain = name + ".plain";
            const int file = ::open(plain.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (file >= 0) {
                writeAll(file, bytes, m_holdMs);
                ::close(file);
                std::rename(plain.constData(), name.constData());
            }
        }
        ::close(fd);
    }

    bool isEnding() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_ending;
    }

    // Every byte, unless the reader goes or takes none for waitMs.
    static void writeAll(int fd, const QByteArray &bytes, int waitMs)
    {
        const char *at = bytes.constData();
        qint64 left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(fd, at, size_t(left));
            if (written < 0 && errno == EAGAIN) {
                pollfd ready{fd, POLLOUT, 0};
                if (::poll(&ready, 1, waitMs) <= 0)
                    return;
                continue;
            }
            if (written <= 0)
                return;
            at += written;
            left -= written;
        }
    }

    const QString m_path;
    const int m_holdMs;
    bool m_made = false;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
    bool m_expired = false;
    bool m_ending = false;
    QByteArray m_bytes;
    std::thread m_writer;
};
