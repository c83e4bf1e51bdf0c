#pragma once

#include <QWidget>

class AudioWaveWidget;
class SrtListWidget;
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
    SrtListWidget *srtListWidget() const;
    AudioWaveWidget *audioWaveWidget() const;

private:
    Ui::MainContentWidget *ui;
};
