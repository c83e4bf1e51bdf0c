#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// The program's local 8-bit code page is GB18030 everywhere: it reads every
// GBK byte sequence as GBK does and holds every Unicode character. The
// process locale codec is never changed: on Linux it also encodes file names.
QTextCodec *localCodec();
QByteArray toLocalText(const QString &text);
QString fromLocalText(const QByteArray &bytes);

// The service takes and gives GBK: script text, user names, its messages.
QTextCodec *serviceCodec();
QByteArray toServiceText(const QString &text);
QString fromServiceText(const QByteArray &bytes);

// True when codec can hold every character of text (a round trip gives it back).
bool codecHolds(QTextCodec *codec, const QString &text);
