#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// The program's local 8-bit code page is GB18030 everywhere: it reads every
// GBK byte sequence as GBK does and holds every Unicode character; a lone
// 0x80 reads as € as code page 936 has it. The process locale codec is never
// changed: on Linux it also encodes file names.
QTextCodec *localCodec();
QByteArray toLocalText(const QString &text);
QString fromLocalText(const QByteArray &bytes);

// The service takes and gives GBK: script text, user names, its messages.
QTextCodec *serviceCodec();
QByteArray toServiceText(const QString &text);
QString fromServiceText(const QByteArray &bytes);

// True when codec can hold every character of text (a round trip gives it back).
bool codecHolds(QTextCodec *codec, const QString &text);

// A subtitle file that was not UTF-8 is written back with the codec that read
// it: its lines go out as the bytes the list holds, so every line the user
// did not edit keeps its bytes. A GBK reader takes the one- and two-byte
// forms only: false when local holds a four-byte one (a character GBK cannot
// hold).
bool heldInTwoByteForms(const QByteArray &local);
