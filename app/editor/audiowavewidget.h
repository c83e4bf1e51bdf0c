#pragma once

#include <QRectF>
#include <QVector>
#include <QWidget>

// The waveform strip, reduced to what the editing page relies on: one time
// block per subtitle line and the load notice. The real waveform replaces it.
class AudioWaveWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AudioWaveWidget(QWidget *parent = nullptr);

    QString loadedFile() const { return m_file; }
    // Block i spans the line's start to end in seconds (left, width).
    QVector<QRectF> timeBlocks() const { return m_blocks; }

public slots:
    void slot_loadWavfile(QString str);
    void drawTimeblock();
    void slot_updateTimeBlock();
    void slot_noticeUpdateWaveItem(int i);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_file;
    QVector<QRectF> m_blocks;
};
