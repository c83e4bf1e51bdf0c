#pragma once

#include <QString>

// File dialog filters. Qt on Linux splits patterns on spaces only, so the
// patterns are space-separated while the visible labels stay as shown.
inline QString mediaFileFilter()
{
    return QStringLiteral("音视频文件(*.avi *.mp4 *.mkv *.mpg *.mpeg *.wmv *.flv *.mov *.mp3 *.wav);;"
                          "所有文件(*.*)");
}

inline QString textFileFilter()
{
    return QStringLiteral("文本文件(*.txt *.srt)");
}
