#pragma once

#include <QString>

// Makes `path` (any container ffmpeg knows by its suffix) holding `bursts`
// one-second 440 Hz tones, each followed by half a second of silence.
// Returns false when ffmpeg fails.
bool makeToneBurstMedia(const QString &path, int bursts);

// Makes `path` holding `seconds` of 320x240 25 fps picture full of moving
// noise (hard to compress, so an encoder's bit rate shows), H.264 at high
// quality. Returns false when ffmpeg fails.
bool makeNoiseVideo(const QString &path, int seconds);
