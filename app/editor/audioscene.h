#pragma once

#include "wavepeaks.h"

#include <QGraphicsScene>

class QGraphicsView;
class SpinItem;

// The waveform scene: paints the time ruler and the waveform as its
// background, moves the play-position marker, highlights the current line's
// span, scrolls the view during playback, seeks from the ruler and zooms.
class AudioScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit AudioScene(QGraphicsView *view);

    void setCursorItem(SpinItem *item);
    SpinItem *cursorItem() const { return m_cursor; }

    // Reads a WAV's samples: -1 when it cannot be read (the scene then stays
    // without samples), 0 otherwise.
    int loadWaveFile(const QString &path);
    // Takes peaks read elsewhere, as loadWaveFile does after its read.
    void setPeaks(const WavePeaks &peaks);
    const WavePeaks &peaks() const { return m_peaks; }

    double spanStart() const { return m_spanStart; }
    double spanEnd() const { return m_spanEnd; }

signals:
    // The time axis was stretched: other lines now stand in the view.
    void zoomed();

public slots:
    void slot_noticePlayState(int iTag, double dPos, double dStart, double dEnd);
    void slot_Zoomin();
    void slot_Zoomout();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    void drawRuler(QPainter *painter, const QRectF &rect);
    void drawWave(QPainter *painter, const QRectF &rect);
    void zoomTo(double zoom, bool zoomIn);
    void seekTo(QPointF p);
    int viewWidth() const;
    // Where the marker is painted in the view's viewport.
    QRect markerViewRect() const;
    void invalidateSpan();

    QGraphicsView *m_view = nullptr;
    WavePeaks m_peaks;
    int m_sampleScale = 32768;
    int m_rulerHeight = 30;
    SpinItem *m_cursor = nullptr;
    double m_spanStart = -1.0;
    double m_spanEnd = -1.0;
    bool m_rulerDrag = false;
    int m_topMargin = 5;
    int m_bottomMargin = 5;
};
