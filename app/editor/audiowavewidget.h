#pragma once

#include <QRectF>
#include <QVector>
#include <QWidget>

class AudioScene;
class MyItem;
class GraphicWidget;
class SpinItem;
class WaveLoader;
struct SrtEntry;
struct WavePeaks;

namespace Ui {
class AudioWaveWidget;
}

// The private folder "<temp>/Morvane-<uid>" that holds the waveform WAVs of
// media files that are not 16 kHz mono WAVs themselves; created when missing.
// Empty when it cannot be made private.
QString waveWorkFolder();

// The waveform strip of the editing page: a graphics view over an
// AudioScene, loaded from a media file's WAV, with one time block per
// subtitle line and the play-position marker. A load returns at once; the
// waveform shows when the worker has prepared and read the WAV.
class AudioWaveWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AudioWaveWidget(QWidget *parent = nullptr);
    ~AudioWaveWidget() override;

    void addCursorItem();

    AudioScene *scene() const { return m_scene; }
    SpinItem *cursorItem() const { return m_cursor; }
    GraphicWidget *view() const;
    // Prepares and reads the WAV of each load on a worker thread.
    WaveLoader *waveLoader() const { return m_loader; }
    // Each line's block span in seconds (left: start, width: length), read
    // back the way a drag writes it into its line; a line without a block
    // gives its own times.
    QVector<QRectF> timeBlocks() const;

public slots:
    void slot_loadWavfile(QString str);
    void slot_noticeUpdateWaveItem(int i);
    void slot_updateTimeBlock();
    void drawTimeblock();
    // An empty scene: no waveform, no blocks; a running load is cancelled.
    void clearWaveform();
    void updateWidget();
    // Gives blocks to the lines in and near the shown part of the waveform
    // and drops those of lines far from it.
    void showBlocksInView();
    // While a subtitle file is read the blocks show dimmed and take no drag:
    // the lines they stand for are about to be replaced.
    void lockBlocks(bool locked);

private:
    void newScene();
    void clearBlocks();
    void deleteBlocks();
    void addBlocks();
    // The scene x range whose lines have blocks.
    void blockSpan(double *left, double *right) const;
    MyItem *addBlock(int index, const SrtEntry &entry);
    void showLoadedWave(const QString &media, const QString &wav, const WavePeaks &peaks, const QString &failure);

    Ui::AudioWaveWidget *ui;
    AudioScene *m_scene = nullptr;
    SpinItem *m_cursor = nullptr;
    WaveLoader *m_loader = nullptr;
    bool m_blocksLocked = false;
    int m_blockListSerial = 0;
};
