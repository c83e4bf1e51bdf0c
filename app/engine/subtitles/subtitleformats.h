#pragma once

#include "srtentry.h"

#include <QByteArray>
#include <QString>

// Writers. Every line ends with "\r\n"; no byte-order mark. An entry text
// holding several lines ("\n") is written one line per line (SubRip, WebVTT,
// plain text), joined by "\N" (ASS) or by a blank (LRC).
// codecName: "GBK", "GB18030", "Big5", "UTF-8" (any name QTextCodec knows).
// A SubRip file may keep the line ends and the UTF-8 mark of the file it
// rewrites.
struct SrtFileForm
{
    QByteArray lineEnd = "\r\n";
    bool byteOrderMark = false;  // UTF-8 only
};
bool exportSrtFile(const SrtEntryList &entries, const QString &path, const QByteArray &codecName,
                   const SrtFileForm &form = SrtFileForm());
bool exportTxtFile(const SrtEntryList &entries, const QString &path, const QByteArray &codecName);
bool exportLrcFile(const SrtEntryList &entries, const QString &path, const QByteArray &codecName);
// The first entry whose text the codec cannot hold (a GBK or Big5 file would
// get "?" in its place); -1 when it holds every entry or is unknown.
int firstEntryNotHeld(const SrtEntryList &entries, const QByteArray &codecName);

// The periodic write-back writes a file with the codec that read it. "GBK",
// a file that was not UTF-8, was read as the local code page: the lines go
// back as the bytes they hold (heldInTwoByteForms), never through the GBK
// codec, which reads and writes 84 codes otherwise. Any other codec name is
// written as exportSrtFile writes it.
bool writeBackSrtFile(const SrtEntryList &entries, const QString &path, const QByteArray &codecName,
                      const SrtFileForm &form = SrtFileForm());
// The first entry writeBackSrtFile cannot write as it is; -1 when none.
int firstEntryNotWrittenBack(const SrtEntryList &entries, const QByteArray &codecName);

// UTF-8 writers: 0 when written, -1 when the file cannot be written.
int writeAssFile(const QString &path, const SrtEntryList &entries, const QString &title);
int writeVttFile(const QString &path, const SrtEntryList &entries);

// SubRip file reader (parseSubRipText); entries are appended.
// loadResultFile: 1 when read and parsed, 0 when the file cannot be read.
bool loadSubtitleResultFile(const QString &path, SrtEntryList &entries);
int loadResultFile(const QString &path, SrtEntryList &entries);
// withSecondIndex: the index line holds "index,secondIndex" (service result).
void parseResultText(const QByteArray &text, SrtEntryList &entries, bool withSecondIndex);
// SubRip as written by other programs and by hand: any line ends, blank lines
// holding spaces or tabs, missing or extra separators; a block without text
// is dropped. Entries are appended.
void parseSubRipText(const QByteArray &text, SrtEntryList &entries);

SrtTime parseSrtTime(const QByteArray &word);
// "%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d"
QByteArray srtTimeLine(const SrtTime &start, const SrtTime &end);

// Script reader: empties entries, appends one entry per line (empty lines
// too). True when a line is longer than 25 characters once its white space
// is removed; false otherwise and when the file cannot be read.
bool loadTextLines(const QString &path, SrtEntryList &entries);
