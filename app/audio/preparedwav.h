#pragma once

#include <QString>

struct AudioTools;
struct PrepareControl;

// A ".wav" (any case) file whose header says 16-bit little-endian PCM,
// 1 channel, 16000 Hz. Reads only the header.
bool isWav16kMono(const QString &path);

// "<folder>/<media file name>-<8 hex digits of a hash of the full media
// path>.wav": media files of one name in different folders never share it.
QString preparedWavPath(const QString &folder, const QString &mediaPath);

// Whether wavForMedia may hand back a WAV made before the call.
enum class ExistingWav { Reuse, Remake };

// The WAV to use for a media file: the media itself when isWav16kMono holds;
// with ExistingWav::Reuse, the WAV made for it earlier in this session (in any
// folder) or a 16 kHz mono WAV already at preparedWavPath(folder, media);
// else preparedWavPath(folder, media) made with prepareAudio. Empty when it
// could not be made or was cancelled.
QString wavForMedia(const AudioTools &tools, const QString &mediaPath, const QString &folder,
                    ExistingWav existing, PrepareControl *control = nullptr);

// The WAV prepared for a media file in this session, while neither the media
// (full path, size, modification time) nor the WAV changed since; else empty.
QString sessionPreparedWav(const QString &mediaPath);
void rememberPreparedWav(const QString &mediaPath, const QString &wavPath);
void forgetPreparedWavs();
