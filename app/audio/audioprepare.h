#pragma once

#include <QString>
#include <QStringList>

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
// started and exited with code 0.
bool runFfmpeg(const QStringList &arguments);

// Makes destination a 16 kHz mono 16-bit PCM WAV of the source's first audio
// stream, raising a quiet one's volume. One preparation runs at a time; the
// work files live in a private job folder under g_tempWavFolder, removed
// afterwards. Any old destination is removed first. 0 on success, -1 when no
// destination could be made.
int prepareAudio(const QString &source, const QString &destination);
// False when either path is empty or the preparation failed.
bool convertToWav(const QString &source, const QString &destination);

// A ".wav" (any case) file whose header says 16-bit little-endian PCM,
// 1 channel, 16000 Hz. Reads only the header.
bool isWav16kMono(const QString &path);

// "<folder>/<media file name>-<8 hex digits of a hash of the full media
// path>.wav": media files of one name in different folders never share it.
QString preparedWavPath(const QString &folder, const QString &mediaPath);

// The WAV to use for a media file: the media itself when isWav16kMono holds,
// else preparedWavPath(folder, media), made with prepareAudio unless
// reuseExisting is set and a 16 kHz mono WAV is already there. Empty when it
// could not be made.
QString wavForMedia(const QString &mediaPath, const QString &folder, bool reuseExisting);

// Size of a file in bytes, 0 when it cannot be examined.
qint64 mediaFileSize(const QString &path);
// Whole seconds of a 16 kHz 16-bit WAV: (dataSize / 2) / 16000; 0 when it
// does not load.
int wavDurationSeconds(const QString &path);
