#include "audiowavewidget.h"
#include "ui_audiowavewidget.h"

#include "appstate.h"
#include "audioprepare.h"
#include "audioscene.h"
#include "graphicwidget.h"
#include "myitem.h"
#include "platformpaths.h"
#include "signalproxy.h"
#include "spinitem.h"
#include "srtentry.h"
#include "waveaxis.h"
#include "waveloader.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>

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

    m_loader = new WaveLoader(this);
    connect(m_loader, &WaveLoader::loaded, this, &AudioWaveWidget::showLoadedWave);
    connect(g_signalProxy, &SignalProxy::signal_startLoadwavfile, this, &AudioWaveWidget::slot_loadWavfile);
    connect(g_signalProxy, &SignalProxy::signal_noticeUpdateWaveItem, this,
            &AudioWaveWidget::slot_noticeUpdateWaveItem);
    connect(g_signalProxy, &SignalProxy::signal_updateTimeBlock, this, &AudioWaveWidget::slot_updateTimeBlock);
    connect(g_signalProxy, &SignalProxy::signal_drawTimeblock, this, &AudioWaveWidget::drawTimeblock);
    connect(g_signalProxy, &SignalProxy::signal_mediaClosed, this, &AudioWaveWidget::clearWaveform);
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
    for (MyItem *item : qAsConst(g_timeBlockItems)) {
        if (item->scene() == m_scene)
            delete item;
    }
    g_timeBlockItems.clear();
}

void AudioWaveWidget::newScene()
{
    clearBlocks();
    m_cursor = nullptr;
    AudioScene *old = m_scene;
    m_scene = new AudioScene(ui->graphicsView);
    g_waveTrackHeight = ui->graphicsView->height();
    m_scene->setSceneRect(0, 0, ui->graphicsView->width(), ui->graphicsView->height());
    ui->graphicsView->setScene(m_scene);
    ui->graphicsView->centerOn(0, 0);
    delete old;
}

void AudioWaveWidget::slot_loadWavfile(QString str)
{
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

void AudioWaveWidget::showLoadedWave(const QString &media, const QString &wav, const WavePeaks &peaks)
{
    g_wavPath = wav;
    if (wav.isEmpty())
        qWarning() << "no waveform for" << media;
    else
        m_scene->setPeaks(peaks);
    emit g_signalProxy->signal_loadwavefileFinished();
}

void AudioWaveWidget::clearWaveform()
{
    // A load still running belongs to the media just closed.
    m_loader->cancel();
    newScene();
    addCursorItem();
}

void AudioWaveWidget::addBlocks()
{
    QMutexLocker lock(&g_srtEntriesMutex);
    for (int j = 0; j < g_srtEntries.size(); ++j) {
        auto *item = new MyItem(g_srtEntries.at(j));
        item->setIndex(j);
        m_scene->addItem(item);
        g_timeBlockItems.append(item);
    }
}

void AudioWaveWidget::slot_updateTimeBlock()
{
    clearBlocks();
    addBlocks();
}

void AudioWaveWidget::drawTimeblock()
{
    clearBlocks();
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
    g_timeBlockItems.at(i)->setFromEntry(g_srtEntries.at(i));
}

void AudioWaveWidget::updateWidget()
{
    resize(width() + 1, height() + 1);
    resize(width() - 1, height() - 1);
}

QVector<QRectF> AudioWaveWidget::timeBlocks() const
{
    QVector<QRectF> spans;
    for (const MyItem *item : qAsConst(g_timeBlockItems)) {
        SrtEntry entry;
        item->toEntry(entry);
        const double start = timeToSeconds(entry.start);
        spans.append(QRectF(start, 0, timeToSeconds(entry.end) - start, 1));
    }
    return spans;
}
