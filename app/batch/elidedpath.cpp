/*
 * Tries three forms in turn: the path unchanged if it fits, the folder cut short before its last
 * separator if the name fits, otherwise the name alone cut in its middle.
 */
#include "elidedpath.h"

#include <QFontMetrics>

QString elidedPath(const QString &path, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // Either slash counts as a separator, and -1 means there is no folder. For "/a/b.mp4" cut is
    // 2, so mid(cut) is "/b.mp4" with its slash and name is "b.mp4".
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1);
    const QString ellipsis(QChar(0x2026));
    const int nameWidth = metrics.horizontalAdvance(ellipsis + path.mid(cut));
    if (cut < 0 || nameWidth > width)
        return metrics.elidedText(name, Qt::ElideMiddle, width);
    // The folder keeps what room is left; elidedText ends it with the ellipsis.
    const QString folder = path.left(cut);
    const QString shortFolder = metrics.elidedText(folder + ellipsis, Qt::ElideRight,
                                                   width - metrics.horizontalAdvance(path.mid(cut)));
    // If elidedText gives back a text without the ellipsis, the ellipsis alone stands for the
    // folder.
    return (shortFolder.endsWith(ellipsis) ? shortFolder : ellipsis) + path.mid(cut);
}
