#pragma once

#include <QString>

// A subtitle file to burn into a video, read the way the editor opens one:
// UTF-8 (with or without a byte-order mark), else the local code page.
struct BurnSubtitle
{
    QString charset;  // what ffmpeg is told the file is in; empty: UTF-8, or UTF-16 with its mark
    QString problem;  // why it cannot be burnt in, as the user reads it; empty when it can
};

// Reads the file: a SubRip file needs one entry, an ASS file one dialogue line.
BurnSubtitle inspectBurnSubtitle(const QString &path);
