#pragma once

#include "srtentry.h"

#include <QByteArray>
#include <QList>

// A script line for line: as it went to the service (in the service's code
// page, where a character it cannot hold became "?") and as the user wrote it
// (in the local code page, which holds every character).
struct ScriptTexts
{
    QList<QByteArray> sent;
    QList<QByteArray> written;
};

// The lines of a text file without their line ends; empty when unreadable.
QList<QByteArray> textFileLines(const QString &path);

// An entry whose text is a sent line (blanks around it aside), taken in
// script order, gets the line as the user wrote it. Other entries are left as
// the service gave them.
void restoreScriptTexts(SrtEntryList &entries, const ScriptTexts &script);
