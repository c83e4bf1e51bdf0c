/*
 * Converts between QString and two byte encodings, GB18030 for local text and GBK for the service,
 * through codecs looked up on first use and then kept.
 */
#include "localcodec.h"

#include <QTextCodec>

QTextCodec *localCodec()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GB18030");
    return codec;
}

QByteArray toLocalText(const QString &text)
{
    return localCodec()->fromUnicode(text);
}

QString fromLocalText(const QByteArray &bytes)
{
    return localCodec()->toUnicode(bytes);
}

QTextCodec *serviceCodec()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec;
}

QByteArray toServiceText(const QString &text)
{
    return serviceCodec()->fromUnicode(text);
}

QString fromServiceText(const QByteArray &bytes)
{
    return serviceCodec()->toUnicode(bytes);
}

bool codecHolds(QTextCodec *codec, const QString &text)
{
    // A character the codec lacks comes back as a substitute, so the comparison fails.
    return codec->toUnicode(codec->fromUnicode(text)) == text;
}
