#include "audiowavewidget.h"
#include "userdialogs.h"
#include "ui_audiowavewidget.h"

#include "appstate.h"
#include "audioscene.h"
#include "graphicwidget.h"
#include "myitem.h"
#include "platformpaths.h"
#include "preparedwav.h"
#include "signalproxy.h"
#include "spinitem.h"
#include "srtentry.h"
#include "waveaxis.h"
#include "waveloader.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QScrollBar>
#include <QTimer>

namespace {

// Lines from this many on get their block list in a turn of its own.
const int kBlockListLaterFrom = 50000;

} // namespace

QString waveWorkFolder()
{
    const QString folder = privateTempFolderPath(QStringLiteral("Morvane"));
    QString error;
    if (!ensurePrivateFolder(folder, &error)) {
        qWarning() << "waveform folder refused:" << error;
        return QString();
    }
    return folder;
}

AudioWaveWidget::AudioWaveWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::AudioWaveWidget)
{
    assertGuiThread();
    ui->setupUi(this);
    m_scene = new AudioScene(ui->graphicsView);
    g_waveTrackHeight = ui->graphicsView->height();
    m_scene->setSceneRect(0, 0, 2000, g_waveTrackHeight);
    addCursorItem();
    ui->graphicsView->setScene(m_scene);
    ui->graphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->graphicsView->setCacheMode(QGraphicsView::CacheBackground);
    // Scene x 0 (the start of the audio) at the view's left edge.
    ui->graphicsView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui->graphicsView->centerOn(0, 0);
    connect(m_scene, &AudioScene::zoomed, this, &AudioWaveWidget::showBlocksInView);
    QScrollBar *bar = ui->graphicsView->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &AudioWaveWidget::showBlocksInView);
    connect(bar, &QScrollBar::rangeChanged, this, &AudioWaveWidget::showBlocksInView);

    m_loader = new WaveLoader(this);
    connect(m_loader, &WaveLoader::loaded, this, &AudioWaveWidget::showLoadedWave);
    connect(g_signalProxy, &SignalProxy::signal_startLoadwavfile, this, &AudioWaveWidget::slot_loadWavfile);
    connect(g_signalProxy, &SignalProxy::signal_noticeUpdateWaveItem, this,
            &AudioWaveWidget::slot_noticeUpdateWaveItem);
    connect(g_signalProxy, &SignalProxy::signal_updateTimeBlock, this, &AudioWaveWidget::slot_updateTimeBlock);
    connect(g_signalProxy, &SignalProxy::signal_drawTimeblock, this, &AudioWaveWidget::drawTimeblock);
    connect(g_signalProxy, &SignalProxy::signal_mediaClosed, this, &AudioWaveWidget::clearWaveform);
    connect(g_signalProxy, &SignalProxy::signal_subtitleFileReading, this, &AudioWaveWidget::lockBlocks);
}

AudioWaveWidget::~AudioWaveWidget()
{
    // The blocks go with the scene; the list must not keep them.
    clearBlocks();
    delete ui;
}

GraphicWidget *AudioWaveWidget::view() const
{
    return ui->graphicsView;
}

void AudioWaveWidget::addCursorItem()
{
    m_cursor = new SpinItem;
    m_scene->setCursorItem(m_cursor);
    m_scene->addItem(m_cursor);
    m_cursor->setPos(0, WaveAxis::MarkerY);
}

void AudioWaveWidget::clearBlocks()
{
    deleteBlocks();
    g_timeBlockItems.clear();
}

// The list keeps its length and storage: a rebuild for as many lines (a
// shift, resolved overlaps) then touches no new memory.
void AudioWaveWidget::deleteBlocks()
{
    assertGuiThread();
    // A list still to be made for other lines is not made any more.
    ++m_blockListSerial;
    for (MyItem *&item : g_timeBlockItems) {
        if (!item)
            continue;
        if (item->scene() == m_scene)
            delete item;
        item = nullptr;
    }
}

void AudioWaveWidget::newScene()
{
    assertGuiThread();
    deleteBlocks();
    m_cursor = nullptr;
    AudioScene *old = m_scene;
    m_scene = new AudioScene(ui->graphicsView);
    g_waveTrackHeight = ui->graphicsView->height();
    m_scene->setSceneRect(0, 0, ui->graphicsView->width(), ui->graphicsView->height());
    ui->graphicsView->setScene(m_scene);
    ui->graphicsView->centerOn(0, 0);
    connect(m_scene, &AudioScene::zoomed, this, &AudioWaveWidget::showBlocksInView);
    delete old;
}

void AudioWaveWidget::slot_loadWavfile(QString str)
{
    assertGuiThread();
    if (str.isEmpty() || !QFileInfo::exists(str))
        return;
    g_mediaPath = str;
    newScene();
    addCursorItem();
    // The new scene shows the lines of the list at once.
    addBlocks();
    // A 16 kHz mono WAV is read as it is; anything else is converted once
    // into the private waveform folder and reused from there.
    m_loader->load(str, isWav16kMono(str) ? QString() : waveWorkFolder());
}

void AudioWaveWidget::showLoadedWave(const QString &media, const QString &wav, const WavePeaks &peaks,
                                     const QString &failure)
{
    assertGuiThread();
    g_wavPath = wav;
    if (wav.isEmpty())
        qWarning() << "no waveform for" << media;
    else
        m_scene->setPeaks(peaks);
    emit g_signalProxy->signal_loadwavefileFinished();
    // An empty waveform alone would not say that the audio could not be made.
    if (wav.isEmpty() && !failure.isEmpty())
        userDialogs().notice(QStringLiteral("音频准备失败：") + failure, this);
}

void AudioWaveWidget::clearWaveform()
{
    // A load still running belongs to the media just closed.
    m_loader->cancel();
    // Without media no block shows, now or on a later scroll.
    clearBlocks();
    newScene();
    addCursorItem();
}

// A block for every line would take the scene seconds to build and tear
// down with a hundred thousand lines; the lines far from the view wait
// without one until a scroll or zoom brings them near.
void AudioWaveWidget::addBlocks()
{
    assertGuiThread();
    {
        // Every entry of the list is empty here (see deleteBlocks).
        QMutexLocker lock(&g_srtEntriesMutex);
        const int count = g_srtEntries.size();
        if (g_timeBlockItems.size() > count)
            g_timeBlockItems.erase(g_timeBlockItems.begin() + count, g_timeBlockItems.end());
        g_timeBlockItems.reserve(count);
        while (g_timeBlockItems.size() < count)
            g_timeBlockItems.append(nullptr);
    }
    showBlocksInView();
}

void AudioWaveWidget::blockSpan(double *left, double *right) const
{
    const GraphicWidget *view = ui->graphicsView;
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    const double margin = qMax(shown.width(), 2000.0);
    *left = shown.left() - margin;
    *right = shown.right() + margin;
}

MyItem *AudioWaveWidget::addBlock(int index, const SrtEntry &entry)
{
    assertGuiThread();
    auto *item = new MyItem(entry);
    item->setIndex(index);
    // Later lines lie over earlier ones, whatever order their blocks come in.
    item->setZValue(index / (g_timeBlockItems.size() + 1.0));
    item->setEnabled(!m_blocksLocked);
    m_scene->addItem(item);
    g_timeBlockItems[index] = item;
    return item;
}

void AudioWaveWidget::showBlocksInView()
{
    assertGuiThread();
    if (g_timeBlockItems.isEmpty())
        return;
    double left = 0, right = 0;
    blockSpan(&left, &right);
    const QGraphicsItem *dragged = m_scene->mouseGrabberItem();
    const double zoom = usableZoom(g_zoomFactor);
    QMutexLocker lock(&g_srtEntriesMutex);
    const int count = qMin(g_timeBlockItems.size(), g_srtEntries.size());
    for (int i = 0; i < count; ++i) {
        const SrtEntry &entry = g_srtEntries.at(i);
        const bool near = MyItem::xAt(entry.end, zoom) >= left && MyItem::xAt(entry.start, zoom) <= right;
        MyItem *item = g_timeBlockItems.at(i);
        if (near && !item) {
            addBlock(i, entry);
        } else if (!near && item && item != dragged && item->scene() == m_scene) {
            delete item;
            g_timeBlockItems[i] = nullptr;
        }
    }
}

void AudioWaveWidget::lockBlocks(bool locked)
{
    m_blocksLocked = locked;
    for (MyItem *item : qAsConst(g_timeBlockItems)) {
        if (item)
            item->setEnabled(!locked);
    }
}

void AudioWaveWidget::slot_updateTimeBlock()
{
    deleteBlocks();
    // A long list of another length gets its block list a turn later: the
    // list's new memory (8 MB for a million lines) then costs a turn of its
    // own instead of adding to the one that shows the table's first rows.
    const int count = g_srtEntries.size();
    if (count >= kBlockListLaterFrom && g_timeBlockItems.size() != count) {
        g_timeBlockItems.clear();
        QTimer::singleShot(0, this, [this, serial = m_blockListSerial] {
            if (serial == m_blockListSerial)
                addBlocks();
        });
        return;
    }
    addBlocks();
}

void AudioWaveWidget::drawTimeblock()
{
    deleteBlocks();
    m_scene->setCursorItem(nullptr);
    m_cursor = nullptr;
    m_scene->clear();
    addBlocks();
    addCursorItem();
}

void AudioWaveWidget::slot_noticeUpdateWaveItem(int i)
{
    QMutexLocker lock(&g_srtEntriesMutex);
    if (i < 0 || i >= g_timeBlockItems.size() || i >= g_srtEntries.size())
        return;
    const SrtEntry &entry = g_srtEntries.at(i);
    if (MyItem *item = g_timeBlockItems.at(i)) {
        item->setFromEntry(entry);
        return;
    }
    double left = 0, right = 0;
    blockSpan(&left, &right);
    if (MyItem::endX(entry) >= left && MyItem::startX(entry) <= right)
        addBlock(i, entry);
}

void AudioWaveWidget::updateWidget()
{
    resize(width() + 1, height() + 1);
    resize(width() - 1, height() - 1);
}

QVector<QRectF> AudioWaveWidget::timeBlocks() const
{
    QVector<QRectF> spans;
    QMutexLocker lock(&g_srtEntriesMutex);
    for (int i = 0; i < g_timeBlockItems.size(); ++i) {
        SrtEntry entry;
        if (const MyItem *item = g_timeBlockItems.at(i))
            item->toEntry(entry);
        else if (i < g_srtEntries.size())
            entry = g_srtEntries.at(i);
        const double start = timeToSeconds(entry.start);
        spans.append(QRectF(start, 0, timeToSeconds(entry.end) - start, 1));
    }
    return spans;
}
