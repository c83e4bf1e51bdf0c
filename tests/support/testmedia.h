#pragma once

#include <QString>

// Makes `path` (any container ffmpeg knows by its suffix) holding `bursts`
// one-second 440 Hz tones, each followed by half a second of silence.
// Returns false when ffmpeg fails.
bool makeToneBurstMedia(const QString &path, int bursts);
