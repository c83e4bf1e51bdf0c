#pragma once

#include <QString>

// One line per request on standard error. Never pass passwords, digests,
// session tokens or redemption codes.
void logRequest(const QString &line);
