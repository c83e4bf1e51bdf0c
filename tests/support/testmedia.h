#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Makes `path` (any container ffmpeg knows by its suffix) holding `bursts`
// one-second 440 Hz tones, each followed by half a second of silence.
// Returns false when ffmpeg fails.
bool makeToneBurstMedia(const QString &path, int bursts);

// Makes `path` holding `seconds` of 320x240 25 fps picture full of moving
// noise (hard to compress, so an encoder's bit rate shows), H.264 at high
// quality. Returns false when ffmpeg fails.
bool makeNoiseVideo(const QString &path, int seconds);

// Writes an executable shell script (the owner's only); true when it was
// written whole.
bool writeScript(const QString &path, const QByteArray &text);

// While it lives, QUVEXA_FFMPEG names `program` in ffmpeg's place; its end
// puts back what was there, also when a check failed on the way.
class ScopedFfmpeg
{
public:
    explicit ScopedFfmpeg(const QString &program);
    ~ScopedFfmpeg();
    ScopedFfmpeg(const ScopedFfmpeg &) = delete;
    ScopedFfmpeg &operator=(const ScopedFfmpeg &) = delete;

private:
    QByteArray m_previous;
    bool m_wasSet;
};

// While it lives, QUVEXA_FFMPEG names a stand-in that writes its process id
// and then only waits (a minute), so whatever runs it stays busy until it is
// killed.
class WaitingFfmpeg
{
public:
    explicit WaitingFfmpeg(const QString &folder);
    ~WaitingFfmpeg();
    WaitingFfmpeg(const WaitingFfmpeg &) = delete;
    WaitingFfmpeg &operator=(const WaitingFfmpeg &) = delete;

    bool isInstalled() const { return m_installed; }
    // The waiting process once it has started, else 0.
    qint64 pid() const;
    bool isRunning() const;

private:
    QString m_pidFile;
    std::unique_ptr<ScopedFfmpeg> m_ffmpeg;
    bool m_installed = false;
};
