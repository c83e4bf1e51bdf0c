#include "audiowavewidget.h"

#include "appstate.h"
#include "signalproxy.h"
#include "srtentry.h"

#include <QMutexLocker>
#include <QPainter>

namespace {

QRectF blockOf(const SrtEntry &entry)
{
    const double start = timeToSeconds(entry.start);
    return QRectF(start, 0, timeToSeconds(entry.end) - start, 1);
}

} // namespace

AudioWaveWidget::AudioWaveWidget(QWidget *parent)
    : QWidget(parent)
{
    connect(g_signalProxy, &SignalProxy::signal_startLoadwavfile, this, &AudioWaveWidget::slot_loadWavfile);
    connect(g_signalProxy, &SignalProxy::signal_drawTimeblock, this, &AudioWaveWidget::drawTimeblock);
    connect(g_signalProxy, &SignalProxy::signal_updateTimeBlock, this, &AudioWaveWidget::slot_updateTimeBlock);
    connect(g_signalProxy, &SignalProxy::signal_noticeUpdateWaveItem, this,
            &AudioWaveWidget::slot_noticeUpdateWaveItem);
}

void AudioWaveWidget::slot_loadWavfile(QString str)
{
    m_file = str;
    drawTimeblock();
    emit g_signalProxy->signal_loadwavefileFinished();
}

void AudioWaveWidget::drawTimeblock()
{
    slot_updateTimeBlock();
}

void AudioWaveWidget::slot_updateTimeBlock()
{
    QMutexLocker lock(&g_srtEntriesMutex);
    m_blocks.clear();
    for (const SrtEntry &entry : qAsConst(g_srtEntries))
        m_blocks.append(blockOf(entry));
    update();
}

void AudioWaveWidget::slot_noticeUpdateWaveItem(int i)
{
    QMutexLocker lock(&g_srtEntriesMutex);
    // A row number from before the list changed may point past either list.
    if (i < 0 || i >= m_blocks.size() || i >= g_srtEntries.size())
        return;
    m_blocks[i] = blockOf(g_srtEntries.at(i));
    update();
}

void AudioWaveWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(30, 30, 30));
    const double scale = 100.0 * (g_zoomFactor > 0 ? g_zoomFactor : 1.0);
    painter.setPen(QColor(71, 179, 249));
    painter.setBrush(QColor(71, 179, 249, 90));
    for (const QRectF &block : qAsConst(m_blocks))
        painter.drawRect(QRectF(block.left() * scale, 20, block.width() * scale, height() - 40));
}
