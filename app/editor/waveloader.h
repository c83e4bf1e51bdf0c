#pragma once

#include "wavepeaks.h"

#include <QObject>
#include <QString>

#include <memory>

struct WaveLoadJob;

// Prepares a media file's WAV and reads its peaks on a worker thread, one
// media at a time: a new load cancels the one before (its ffmpeg is killed)
// and drops its result. Results arrive on the loader's thread. Each load
// ends in loaded or, when cancelled before, in cancelled.
class WaveLoader : public QObject
{
    Q_OBJECT
public:
    explicit WaveLoader(QObject *parent = nullptr);
    // Cancels what runs and waits for its thread.
    ~WaveLoader() override;

    // The WAV for media: the media itself when it is a 16 kHz mono WAV, else
    // one made in folder (or reused, see wavForMedia).
    void load(const QString &media, const QString &folder);
    // Drops the running load, if any, and says so with cancelled.
    void cancel();
    bool isLoading() const { return m_current != nullptr; }

signals:
    void started(const QString &media);
    void progress(int percent);
    // wav is empty and peaks empty when nothing could be made or read;
    // failure then says why (ffmpeg's last line when it failed).
    void loaded(const QString &media, const QString &wav, const WavePeaks &peaks, const QString &failure);
    void cancelled();

private:
    void dropCurrent();
    void finish(const std::shared_ptr<WaveLoadJob> &job);

    std::shared_ptr<WaveLoadJob> m_current;
    int m_serial = 0;
};
