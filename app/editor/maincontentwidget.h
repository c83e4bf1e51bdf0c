#pragma once

#include <QWidget>

class AudioWaveWidget;
class VideoWidget;

namespace Ui {
class MainContentWidget;
}

// The editing page's content: player and subtitle table side by side above
// the waveform.
class MainContentWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MainContentWidget(QWidget *parent = nullptr);
    ~MainContentWidget() override;

    VideoWidget *videoWidget() const;
    // WIRE: promote "widget_srtlist" in maincontentwidget.ui to SrtListWidget (srtlistwidget.h).
    QWidget *srtListWidget() const;
    AudioWaveWidget *audioWaveWidget() const;

private:
    Ui::MainContentWidget *ui;
};
