#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Lets another thread follow and stop a preparation running on a worker.
struct PrepareControl
{
    // Raised to stop: the running ffmpeg is killed and nothing is made.
    std::atomic_bool cancel{false};
    // Called on the preparing thread with the share done, 0 to 100.
    std::function<void(int percent)> progress;

    // cancel, or the preparing thread was asked to stop.
    bool cancelled() const;

    // Set by a failed preparation: why, in ffmpeg's own words (the last line
    // it wrote) or ours when it could not run.
    QString failure;
};

// Follows one ffmpeg run from its log: the input's "Duration: " and the
// "time=" of the status lines.
class FfmpegProgress
{
public:
    // Takes more of the log; true when the share done changed.
    bool feed(const QByteArray &text);
    // 0.0 to 1.0; 0 until both the duration and a time were seen.
    double share() const;

private:
    QByteArray m_pending;
    double m_duration = 0;
    double m_time = 0;
};

// ffmpeg argument lists (without the program name) of the three steps.
QStringList extractAudioArguments(const QString &source, const QString &output);
QStringList resampleArguments(const QString &input, const QString &output);
QStringList gainArguments(const QString &input, const QString &output, float gain);
// The gain with two decimals, independent of the C locale: 3.2767 -> "3.28".
QString formatGain(float gain);

// Gain that brings the loudest 16-bit sample of a WAV near full scale: false
// (no gain) when the file does not load, is silent or peaks at 20000 or more.
bool measureNormalizeGain(const QString &path, float *gain);

// Runs ffmpegProgram() with the arguments and waits for it; true when it
// started and exited with code 0. With a control, a cancel kills it (false)
// and its progress is reported as step (0-based) of steps.
bool runFfmpeg(const QStringList &arguments, PrepareControl *control = nullptr, int step = 0,
               int steps = 1);

// Makes destination a 16 kHz mono 16-bit PCM WAV of the source's first audio
// stream, raising a quiet one's volume. One preparation runs at a time; the
// work files live in a private job folder under g_tempWavFolder, removed
// afterwards. Any old destination is removed first. 0 on success, -1 when no
// destination could be made or the control cancelled it.
int prepareAudio(const QString &source, const QString &destination, PrepareControl *control = nullptr);
// False when either path is empty or the preparation failed.
bool convertToWav(const QString &source, const QString &destination);

// A ".wav" (any case) file whose header says 16-bit little-endian PCM,
// 1 channel, 16000 Hz. Reads only the header.
bool isWav16kMono(const QString &path);

// "<folder>/<media file name>-<8 hex digits of a hash of the full media
// path>.wav": media files of one name in different folders never share it.
QString preparedWavPath(const QString &folder, const QString &mediaPath);

// The WAV to use for a media file: the media itself when isWav16kMono holds;
// with reuseExisting, the WAV made for it earlier in this session (in any
// folder) or a 16 kHz mono WAV already at preparedWavPath(folder, media);
// else preparedWavPath(folder, media) made with prepareAudio. Empty when it
// could not be made or was cancelled.
QString wavForMedia(const QString &mediaPath, const QString &folder, bool reuseExisting,
                    PrepareControl *control = nullptr);

// The WAV prepared for a media file in this session, while neither the media
// (full path, size, modification time) nor the WAV changed since; else empty.
QString sessionPreparedWav(const QString &mediaPath);
void rememberPreparedWav(const QString &mediaPath, const QString &wavPath);
void forgetPreparedWavs();

// Size of a file in bytes, 0 when it cannot be examined.
qint64 mediaFileSize(const QString &path);
// Whole seconds of a 16 kHz 16-bit WAV: (dataSize / 2) / 16000; 0 when it
// does not load.
int wavDurationSeconds(const QString &path);
