#pragma once

#include "projectitem.h"
#include "srtentry.h"

#include <QString>

// Writes the SRT file (UTF-8) at outputPath and the project file
// mediaPath + ".qvpro" for a finished batch job. Returns the project-list
// entry; its state is true only when the SRT file was written, its path is
// empty when the project file could not be written.
ProjectItem writeBatchResult(const QString &mediaPath, const QString &outputPath, const SrtEntryList &entries,
                             double zoomFactor);
