#pragma once

#include "projectitem.h"
#include "srtentry.h"

#include <QString>

// Media suffixes the task table takes, as the add-media dialog lists them.
extern const char kBatchMediaSuffixes[];

// True when the file's suffix (after the last dot of its name), in any case,
// is one of kBatchMediaSuffixes; false without a suffix.
bool isBatchMediaSuffix(const QString &path);
// "x.mp4.wav" -> "x.mp4": the path without its last four characters.
QString batchWavStem(const QString &path);
// "%1/%2.txt": the file's folder and its name up to the first dot.
QString batchSameNameScript(const QString &mediaPath);
// pos * 100 / total in 64 bits; 0 for a negative result or a total of 0.
int batchPercent(qint64 pos, qint64 total);

// The WAV path a batch project names: the media itself for a ".wav" file
// (any case), else the media path + ".wav".
QString batchWavPath(const QString &mediaPath);
// The project-list name: the media's file name up to its first dot.
QString batchProjectName(const QString &mediaPath);

// Writes the SRT file (UTF-8) at outputPath and the project file
// mediaPath + ".qvpro" for a finished batch job. Returns the project-list
// entry; its state is true only when the SRT file was written, its path is
// empty when the project file could not be written.
ProjectItem writeBatchResult(const QString &mediaPath, const QString &outputPath, const SrtEntryList &entries,
                             double zoomFactor);
