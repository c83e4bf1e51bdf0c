#pragma once

#include <QtGlobal>

// The waveform's time axis: scene x = seconds x 100 x zoom. The WAV has
// 16000 samples per second, so at zoom 1 one pixel covers 160 samples.
namespace WaveAxis {
constexpr double MinZoom = 0.25;
constexpr double MaxZoom = 2.5;
constexpr double ZoomStep = 0.05;
constexpr int SamplesPerPixel = 160;
constexpr int SampleRate = 16000;
constexpr int RulerHeight = 30;
constexpr int MarkerY = 108;
constexpr int TopMargin = 5;
constexpr int BottomMargin = 5;
constexpr int ScrollBarHeight = 12;
constexpr double EdgeZone = 28.0;  // grab width of a block's edge
}

// A zoom factor to divide by: NaN becomes 1, anything else is held within
// 0.25 to 2.5 (a project file may carry any value).
double usableZoom(double zoom);
// The factor after one zoom-in / zoom-out step, stopping at the bounds.
double zoomedIn(double zoom);
double zoomedOut(double zoom);

double secondsToSceneX(double seconds, double zoom);
double sceneXToSeconds(double x, double zoom);

// Scene width after a load or a zoom-out: whole pixels of audio at zoom 1,
// times zoom, at least the view's width.
double sceneWidthAtLoad(qint64 sampleCount, double zoom, int viewWidth);
// Scene width after a zoom-in: exact, with no lower bound.
double sceneWidthAtZoomIn(qint64 sampleCount, double zoom);
// Last scene x that still has audio (the ruler seek stops there).
int audioEndX(qint64 sampleCount, double zoom);

// One second of ruler in pixels; labels stand every five ticks.
int rulerTick(double zoom);
// Pixel row of a sample inside a band of the given height.
int sampleToY(int sample, int height, int scale);

// Which edge zone of a block [left, right] a pointer x lies in. The right
// edge is tested first.
enum class BlockZone { Middle, LeftEdge, RightEdge };
BlockZone blockZoneAt(double px, double left, double right);
// A press here starts a body drag: more than 28 px inside both edges.
bool startsBodyDrag(double px, double left, double right);

// One drag step of a block at x with width w, the pointer having moved by d
// since the anchor. move: horizontal shift of the block; width: its new
// width; clamped: the step hit a limit (the anchor then stays).
struct BlockStep
{
    double move = 0;
    double width = 0;
    bool clamped = false;
};
BlockStep bodyDragStep(double x, double w, double d, double leftLimit, double rightLimit);
BlockStep leftEdgeDragStep(double x, double w, double d, double leftLimit);
// nextIsBlock: the right limit is the next block's left edge (not the scene
// end); a clamp there keeps at least 28 x zoom px of width.
BlockStep rightEdgeDragStep(double x, double w, double d, double rightLimit, bool nextIsBlock,
                            double zoom);
