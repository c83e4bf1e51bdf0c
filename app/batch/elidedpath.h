#pragma once

#include <QString>

class QFontMetrics;

// A path shortened to width pixels so that its file name stays whole: the
// folder part is cut at its end ("/media/lon…/clip.mp4"). A file name too
// long for the width itself is shortened in its middle.
QString elidedPath(const QString &path, const QFontMetrics &metrics, int width);
