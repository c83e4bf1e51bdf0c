#pragma once

#include "batchpaths.h"

#include <QString>

// File dialog filters. Qt on Linux splits patterns on spaces only, so the
// patterns are space-separated while the visible labels stay as shown.
inline QString mediaFileFilter()
{
    const QString patterns =
        QString::fromLatin1(kBatchMediaSuffixes).replace(QStringLiteral("; "), QStringLiteral(" "));
    return QStringLiteral("音视频文件(%1);;所有文件(*.*)").arg(patterns);
}

inline QString textFileFilter()
{
    return QStringLiteral("文本文件(*.txt *.srt)");
}
