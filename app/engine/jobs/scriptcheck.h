#pragma once

#include <QByteArray>
#include <QString>

// True when a script holds no text to align: no bytes at all, or only blank
// lines (spaces, tabs and line ends after an optional UTF-8 byte-order mark).
bool isBlankScriptText(const QByteArray &bytes);

// The refusal of a script file that has no text, naming the file; empty when
// the job may start with it. A SubRip file counts by its entries' texts. A
// file that cannot be read is left to the job, which reports that itself.
QString emptyScriptRefusal(const QString &path);
