#pragma once

#include <QString>

// One line per request on standard error. Never pass passwords, digests,
// session tokens or redemption codes. Control characters, line separators
// and backslashes are escaped, so no text from a peer can start a line.
void logRequest(const QString &line);

// The text as logRequest writes it: "\\" for a backslash, "\xNN" for the rest.
QString escapedForLog(const QString &text);
