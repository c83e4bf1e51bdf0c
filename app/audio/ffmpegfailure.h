#pragma once

#include <QString>
#include <QStringList>

// The system's or libav's error text a line of ffmpeg's ends in
// ("x.mp4: No such file or directory" gives "No such file or directory"); else empty.
QString ffmpegErrorText(const QString &line);

// Why an ffmpeg run failed, from the last lines it printed (progress lines
// left out, indentation kept): the system's or libav's error text of the last
// line that ends in one ("x.mp4: No such file or directory" gives "No such
// file or directory"); else the last line that is neither indented stream
// detail nor an encoder's statistics; empty when there is none.
QString ffmpegFailureReason(const QStringList &lines);

// An error text in the user's words: the usual system and libav texts in
// Chinese, any other as it is.
QString failureInUserWords(const QString &error);
// ffmpegFailureReason in the user's words.
QString ffmpegFailureText(const QStringList &lines);
