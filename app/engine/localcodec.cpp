#include "localcodec.h"

#include <QTextCodec>

QTextCodec *localCodec()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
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
