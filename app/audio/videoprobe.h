#pragma once

#include <QString>

// What libavformat says about a conversion source.
struct VideoProbe
{
    bool readable = false;  // opened and its stream information read
    bool hasVideo = false;
    int frames = 0;  // frame count of the first video stream; 0 when the container gives none
    qint64 durationMs = 0;  // the container's duration, else the video stream's; 0 when unknown
};

// Opens a local file (no network protocol) and reads its duration and first
// video stream's frame count.
VideoProbe probeVideo(const QString &path);
