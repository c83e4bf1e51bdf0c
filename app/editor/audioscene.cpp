/*
 * Draws the time ruler and the waveform as the scene's background and keeps the play marker, the
 * scroll position and the scene width in step with them. Loading peaks sets the shared sample
 * count and duration, and zooming changes the shared zoom factor, from which drawing, widths and
 * times are worked out. The marker moves in two ways: play reports on the hub move it and may
 * scroll the view, while a press or drag on the ruler moves it and announces the new time.
 * Positions are scene pixels, so a zoom has to convert them.
 */
#include "audioscene.h"

#include "appstate.h"
#include "myitem.h"
#include "sharedcolors.h"
#include "signalproxy.h"
#include "spinitem.h"
#include "srtentry.h"
#include "waveaxis.h"

#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QLinearGradient>
#include <QMutexLocker>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

AudioScene::AudioScene(QGraphicsView *view)
    : QGraphicsScene(view)
    , m_view(view)
{
    connect(g_signalProxy, &SignalProxy::signal_noticePlayState, this, &AudioScene::slot_noticePlayState);
    connect(g_signalProxy, &SignalProxy::signal_NoticeZoomIn, this, &AudioScene::slot_Zoomin);
    connect(g_signalProxy, &SignalProxy::signal_NoticeZoomOut, this, &AudioScene::slot_Zoomout);
}

void AudioScene::setCursorItem(SpinItem *item)
{
    m_cursor = item;
}

int AudioScene::viewWidth() const
{
    return m_view ? m_view->width() : 0;
}

int AudioScene::loadWaveFile(const QString &path)
{
    // Dropped before reading, so a failed load (-1) leaves no wave of the previous file on screen.
    m_peaks = WavePeaks();
    WavePeaks peaks;
    if (!loadWavePeaks(path, &peaks))
        return -1;
    setPeaks(peaks);
    return 0;
}

void AudioScene::setPeaks(const WavePeaks &peaks)
{
    assertGuiThread();
    m_peaks = peaks;
    // The shared count is an int, so a longer recording is capped at INT_MAX; the duration below
    // uses the full count.
    g_waveSampleCount = int(qMin<qint64>(m_peaks.sampleCount, INT_MAX));
    g_mediaDuration = m_peaks.sampleCount / double(WaveAxis::SampleRate);
    QRectF r = sceneRect();
    r.setWidth(sceneWidthAtLoad(m_peaks.sampleCount, g_zoomFactor, viewWidth()));
    setSceneRect(r);
    invalidate(sceneRect(), QGraphicsScene::BackgroundLayer);
}

void AudioScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    // The fill comes first because it covers the whole exposed area, ruler and wave included.
    painter->fillRect(rect, QColor(58, 60, 85));
    drawRuler(painter, rect);
    drawWave(painter, rect);
}

void AudioScene::drawRuler(QPainter *painter, const QRectF &rect)
{
    if (rect.top() > 10)
        return;
    const double width = sceneRect().width();
    painter->fillRect(QRectF(0, 0, width, m_rulerHeight), g_colorSlate);
    painter->setPen(QPen(g_colorBlack, 1));
    painter->drawLine(int(rect.left()), m_rulerHeight - 1, int(rect.right()), m_rulerHeight - 1);

    const int tick = rulerTick(g_zoomFactor);
    // A label stands at every fifth tick and counts 5 seconds, so one tick is one second. With a
    // tick of 20 pixels, labels stand at 0, 100 and 200 and read 0, 5 and 10 seconds.
    const int labelStep = 5 * tick;
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(12);
    painter->setFont(font);
    const int labelWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("00:00:00"));
    painter->setPen(QPen(g_colorGrayBlue, 1));
    // Only the ticks whose marks or labels reach into the exposed rect.
    const int from = qMax(0, (int(rect.left()) - labelWidth) / tick * tick);
    // Labels are centred on their ticks, so one just outside the exposed area can reach into it.
    // On the left, from is also rounded down to a tick: left 535, label width 50 and tick 20 give
    // 480.
    const double to = qMin(width, rect.right() + labelWidth);
    for (int r = from; r < to; r += tick) {
        if (r % labelStep == 0) {
            const QString text = secondsToString(double(r / labelStep) * 5).left(8);
            painter->drawText(int(r - labelWidth / 2), 14, text);
            painter->drawLine(r, 16, r, m_rulerHeight - 2);
        } else {
            painter->drawLine(r, 20, r, m_rulerHeight - 2);
        }
    }
}

void AudioScene::drawWave(QPainter *painter, const QRectF &rect)
{
    if (m_peaks.isEmpty())
        return;
    const double zoom = usableZoom(g_zoomFactor);
    const qint64 count = m_peaks.sampleCount;
    const int step = int(WaveAxis::SamplesPerPixel / zoom);
    const int h = int(sceneRect().height() - m_rulerHeight - m_topMargin - m_bottomMargin
                      - WaveAxis::ScrollBarHeight);
    if (h <= 0)
        return;
    const int top0 = m_rulerHeight + m_topMargin;
    const int mid = top0 + h / 2;
    const int right = int(rect.right());
    // One column is drawn per pixel of the exposed area, ending where the samples do.
    for (int x = qMax(0, int(rect.left())); x < right && qint64(x) * step < count; ++x) {
        // At zoom 1 each pixel has its own block. At zoom 2 pixels 100 and 101 share block 50; at
        // zoom 0.5 pixel 100 shows block 200 and pixel 101 block 202, so every second block is
        // passed over.
        const int block = int(x / zoom);
        if (block >= m_peaks.blocks.size())
            break;
        const WavePeak &peak = m_peaks.blocks.at(block);
        // Both ends stay at least one pixel away from the middle, so silence still shows as a thin
        // line.
        const int bottom = qMax(mid + 1, sampleToY(peak.high, h, m_sampleScale) + top0);
        const int top = qMin(mid - 1, sampleToY(peak.low, h, m_sampleScale) + top0);
        const bool lit = m_spanStart <= x && x <= m_spanEnd;
        const QColor inner = lit ? g_colorMint : g_colorWhite;
        const QColor outer = lit ? g_colorMintTranslucent : g_colorWhiteTranslucent;
        QLinearGradient down(x, mid, x, bottom);
        down.setColorAt(0, inner);
        down.setColorAt(1, outer);
        painter->setPen(QPen(QBrush(down), 1));
        painter->drawLine(x, mid, x, bottom);
        QLinearGradient up(x, mid, x, top);
        up.setColorAt(0, inner);
        up.setColorAt(1, outer);
        painter->setPen(QPen(QBrush(up), 1));
        painter->drawLine(x, mid, x, top);
    }
}

void AudioScene::invalidateSpan()
{
    if (m_spanEnd < m_spanStart)
        return;
    const double h = sceneRect().height();
    // The extra pixel covers the end column, since drawWave lights both ends of the span.
    invalidate(QRectF(m_spanStart, m_rulerHeight, m_spanEnd - m_spanStart + 1, h - m_rulerHeight),
               QGraphicsScene::BackgroundLayer);
}

void AudioScene::slot_noticePlayState(int, double dPos, double dStart, double dEnd)
{
    // During a ruler seek the marker follows the mouse, so play reports must not pull it away. The
    // negated comparison also turns away NaN, which dPos < 0 would let through.
    if (g_playMode == PlayMode::RulerSeek || !(dPos >= 0))
        return;
    // Must be taken before the marker moves and the view scrolls, because the clean-up below needs
    // its old place on screen.
    const QRect oldMarker = markerViewRect();
    if (m_cursor)
        m_cursor->setPos(dPos, WaveAxis::MarkerY);
    if (dStart != m_spanStart) {
        // Called for the old span to remove its highlight, then for the new one to paint it.
        invalidateSpan();
        m_spanStart = dStart;
        m_spanEnd = dEnd;
        invalidateSpan();
    }
    if (m_view) {
        QScrollBar *bar = m_view->horizontalScrollBar();
        const int v = bar->value();
        const int w = m_view->width();
        // With a span, the view scrolls when the span does not lie wholly inside it: at scroll 0
        // and width 800, a span from 780 to 900 scrolls to 760. A negative start means no span,
        // and then the view scrolls only once the marker leaves it.
        if (dStart >= 0) {
            if (dEnd > v + w || dStart < v)
                bar->setValue(int(dStart - 20));
        } else {
            if (dPos > v + w)
                bar->setValue(int(dPos - 20));
            if (dPos < bar->value())
                bar->setValue(int(dPos - 20));
        }
        // Scrolling moves the painted pixels: the marker drawn before would
        // stay on screen beside the new one.
        if (bar->value() != v) {
            m_view->viewport()->update(oldMarker);
            // The old marker's pixels moved along with the scroll: going from 0 to 760 shifts them
            // 760 to the left.
            m_view->viewport()->update(oldMarker.translated(v - bar->value(), 0));
            m_view->viewport()->update(markerViewRect());
        }
    }
    update();
}

QRect AudioScene::markerViewRect() const
{
    if (!m_cursor || !m_view)
        return QRect();
    const QRectF area = m_cursor->mapRectToScene(m_cursor->boundingRect());
    // The 2 pixels around it allow for rounding when scene coordinates become whole view pixels.
    return m_view->mapFromScene(area).boundingRect().adjusted(-2, -2, 2, 2);
}

void AudioScene::slot_Zoomin()
{
    zoomTo(zoomedIn(g_zoomFactor), true);
}

void AudioScene::slot_Zoomout()
{
    zoomTo(zoomedOut(g_zoomFactor), false);
}

void AudioScene::zoomTo(double zoom, bool zoomIn)
{
    assertGuiThread();
    // The marker's place at zoom 1, taken while the old factor still holds. At zoom 1.5 a marker
    // at 300 gives 200, and zoom 2 then puts it at 400, the same moment in the audio.
    const double t = m_cursor ? m_cursor->pos().x() / usableZoom(g_zoomFactor) : 0;
    g_zoomFactor = zoom;
    g_projectSetting.TimeScaleValue = zoom;

    QRectF r = sceneRect();
    r.setWidth(zoomIn ? sceneWidthAtZoomIn(m_peaks.sampleCount, zoom)
                      : sceneWidthAtLoad(m_peaks.sampleCount, zoom, viewWidth()));
    setSceneRect(r);

    {
        // Blocks and entries are paired by index, so the lists must not change during the loop.
        // Empty slots and blocks without an entry are skipped. The lock ends with this scope,
        // before zoomed() is emitted.
        QMutexLocker lock(&g_srtEntriesMutex);
        for (int i = 0; i < g_timeBlockItems.size(); ++i) {
            if (g_timeBlockItems.at(i) && i < g_srtEntries.size())
                g_timeBlockItems.at(i)->setFromEntry(g_srtEntries.at(i));
        }
    }
    if (m_cursor)
        m_cursor->setPos(t * zoom, m_cursor->pos().y());
    invalidate(sceneRect(), QGraphicsScene::AllLayers);
    emit zoomed();
}

void AudioScene::seekTo(QPointF p)
{
    assertGuiThread();
    // The marker is held between the scene's left edge and the end of the audio, even where the
    // scene is wider than the audio.
    const int maxX = audioEndX(m_peaks.sampleCount, g_zoomFactor);
    if (p.x() < sceneRect().left())
        p.setX(sceneRect().left());
    if (p.x() > maxX)
        p.setX(maxX);
    if (m_cursor)
        m_cursor->setPos(p.x(), WaveAxis::MarkerY);
    const double t = sceneXToSeconds(p.x(), g_zoomFactor);
    // Only a paused player enters seek mode, which makes slot_noticePlayState ignore reports.
    // During playback the mode is left alone and reports go on moving the marker.
    if (isPlayPaused())
        g_playMode = PlayMode::RulerSeek;
    emit g_signalProxy->signal_SpinposChanged(t);
}

void AudioScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Only a press on the ruler starts a drag. After that just the x position counts, so the
    // pointer may leave the ruler until a button is released.
    if (event->scenePos().y() < m_rulerHeight) {
        seekTo(event->scenePos());
        m_rulerDrag = true;
    }
    // Items still get the press, whether or not it moved the marker.
    QGraphicsScene::mousePressEvent(event);
}

void AudioScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_rulerDrag)
        seekTo(event->scenePos());
    QGraphicsScene::mouseMoveEvent(event);
}

void AudioScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_rulerDrag = false;
    QGraphicsScene::mouseReleaseEvent(event);
}

void AudioScene::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    QGraphicsScene::wheelEvent(event);
}
