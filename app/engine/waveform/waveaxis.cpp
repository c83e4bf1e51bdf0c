/*
 * Converts between seconds, samples and scene pixels, and limits how far one drag step may move or
 * resize a block. Functions that take a zoom pass it through usableZoom before using it, so NaN or
 * an out-of-range factor reaches no product or division. Nothing is stored here: the caller
 * applies the returned BlockStep itself.
 */
#include "waveaxis.h"

#include <cmath>

using namespace WaveAxis;

double usableZoom(double zoom)
{
    // NaN fails every ordered comparison, so it is caught before the bounds are applied.
    if (std::isnan(zoom))
        return 1.0;
    return qBound(MinZoom, zoom, MaxZoom);
}

double zoomedIn(double zoom)
{
    const double z = usableZoom(zoom) + ZoomStep;
    return z > MaxZoom ? MaxZoom : z;
}

double zoomedOut(double zoom)
{
    const double z = usableZoom(zoom) - ZoomStep;
    return z < MinZoom ? MinZoom : z;
}

double secondsToSceneX(double seconds, double zoom)
{
    return seconds * 100 * usableZoom(zoom);
}

double sceneXToSeconds(double x, double zoom)
{
    return x * 0.01 / usableZoom(zoom);
}

double sceneWidthAtLoad(qint64 sampleCount, double zoom, int viewWidth)
{
    // The integer division drops a part pixel before zooming: 399 samples at zoom 2 give 2 x 2 =
    // 4, where sceneWidthAtZoomIn gives 4.9875.
    const double width = double(sampleCount / SamplesPerPixel) * usableZoom(zoom);
    return width < viewWidth ? viewWidth : width;
}

double sceneWidthAtZoomIn(qint64 sampleCount, double zoom)
{
    return sampleCount / double(SamplesPerPixel) * usableZoom(zoom);
}

int audioEndX(qint64 sampleCount, double zoom)
{
    return int(sampleCount / double(SamplesPerPixel) * usableZoom(zoom));
}

int rulerTick(double zoom)
{
    return int(100 * usableZoom(zoom) + 0.5);
}

int sampleToY(int sample, int height, int scale)
{
    return int(double(sample) / scale * height / 2 + height / 2.0);
}

BlockZone blockZoneAt(double px, double left, double right)
{
    // Zones overlap on narrow blocks: in a block from 0 to 40, a pointer at 20 is within 28 of
    // both edges and counts as RightEdge.
    if (px - right > -EdgeZone && px - right < EdgeZone)
        return BlockZone::RightEdge;
    if (px - left > -EdgeZone && px - left < EdgeZone)
        return BlockZone::LeftEdge;
    return BlockZone::Middle;
}

bool startsBodyDrag(double px, double left, double right)
{
    return px - right < -EdgeZone && px - left > EdgeZone;
}

BlockStep bodyDragStep(double x, double w, double d, double leftLimit, double rightLimit)
{
    BlockStep step;
    step.width = w;
    // With x 100, leftLimit 80 and d -30, the room is -20, so the block moves -20 and is clamped.
    if (d < 0 && d <= leftLimit - x) {
        step.move = leftLimit - x;
        step.clamped = true;
    } else if (d > 0 && d >= rightLimit - x - w) {
        step.move = rightLimit - x - w;
        step.clamped = true;
    } else {
        step.move = d;
    }
    return step;
}

BlockStep leftEdgeDragStep(double x, double w, double d, double leftLimit)
{
    BlockStep step;
    const double room = leftLimit - x;
    step.clamped = d <= room;
    step.move = step.clamped ? room : d;
    // The width loses what the left edge moves, which keeps the right edge in place.
    step.width = w - step.move;
    return step;
}

BlockStep rightEdgeDragStep(double x, double w, double d, double rightLimit, bool nextIsBlock,
                            double zoom)
{
    BlockStep step;
    const double room = rightLimit - x - w;
    if (d >= room) {
        step.clamped = true;
        step.width = w + room;
        const double least = EdgeZone * usableZoom(zoom);
        // The minimum wins over the limit: w 10 with room 5 at zoom 1 makes 15, raised to 28.
        if (nextIsBlock && step.width < least)
            step.width = least;
    } else {
        step.width = w + d;
    }
    return step;
}
