/*
 * Reads and writes whole files and converts text to GBK; an empty file looks like an unopenable
 * one unless the caller passes a distinct missing value.
 */
#include "testbytes.h"

#include <QFile>
#include <QTextCodec>

QByteArray readFileBytes(const QString &path, const QByteArray &missing)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : missing;
}

bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}
