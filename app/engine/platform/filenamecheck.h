#pragma once

#include <QString>

// Not empty and free of \ / : * ? " < > |.
bool isValidFileName(const QString &name);

// A picked file's base name (its name up to the first dot) survives a round trip through the service's
// code page (GBK; the name goes to the service) and is a valid file name.
bool isLocallyValidBaseName(const QString &filePath);
