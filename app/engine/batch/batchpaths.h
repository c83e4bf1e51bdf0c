#pragma once

#include <QString>

// The names a batch row derives from its media path.

// Media suffixes the task table takes; the media file dialogs list them too.
extern const char kBatchMediaSuffixes[];

// True when the file's suffix (after the last dot of its name), in any case,
// is one of kBatchMediaSuffixes; false without a suffix.
bool isBatchMediaSuffix(const QString &path);
// "x.mp4.wav" -> "x.mp4": the path without its last four characters.
QString batchWavStem(const QString &path);
// "%1/%2.txt": the file's folder and its name up to the first dot.
QString batchSameNameScript(const QString &mediaPath);

// The WAV path a batch project names: the media itself for a ".wav" file
// (any case), else the media path + ".wav".
QString batchWavPath(const QString &mediaPath);
// The project-list name: the media's file name up to its first dot.
QString batchProjectName(const QString &mediaPath);
