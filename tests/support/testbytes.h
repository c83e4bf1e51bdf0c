#pragma once

#include <QByteArray>
#include <QString>

// Bytes of files and texts for tests.

// The whole file; missing when it cannot be opened.
QByteArray readFileBytes(const QString &path, const QByteArray &missing = QByteArray());
// Replaces the file's content; true when every byte was written and flushed.
bool writeFileBytes(const QString &path, const QByteArray &bytes);
// The text in GBK, the service's code page.
QByteArray gbk(const QString &text);
