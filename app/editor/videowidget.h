#pragma once

#include <QWidget>

class MediaPlayer;
class PlayerWindow;
class SpeedTipWidget;

namespace Ui {
class VideoWidget;
}

// The player panel of the editing page: drop zone or video, the text of the
// line at the play position and the transport bar. Keeps the table and the
// waveform in step with playback through the hub.
class VideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VideoWidget(QWidget *parent = nullptr);
    ~VideoWidget() override;

    void showPlayWindow();
    PlayerWindow *playerWindow() const;
    SpeedTipWidget *speedTipWidget() const;
    int sliderUnit() const;
    bool isMuted() const;
    // The media file the player holds (empty before one is chosen).
    QString mediaFile() const;

public slots:
    void slot_clickPlaySwitchButton();
    void slot_clickPlaySpeedButton();
    void slot_clickMuteSwitchButton();
    void slot_clickVolumeButton();
    void slot_SpeedSelect(double d);
    void slot_SliderMoved(int i);
    void slot_Sliderclicked(int i);
    void seekBySlider(int value);
    void seekBySlider();
    void slot_CallBackPlayPos(double t, double duration);
    void slot_SelectMediafile(QString strFile);
    void slot_noticeloadproject();
    void slot_noticeSpaceButton();
    void slot_SpinposChanged(double d);
    void slot_NoticePausePos(double t, double dTotal);
    void slot_noticePlayvolumeChanged(double d);
    void slot_playstoped();
    void slot_seekfinished(qlonglong t);
    void slot_stopVideo();
    void slot_playError(const QString &reason);
    // The text of the line at the play position, from the list as it is now.
    void showCurrentLine();
    // The text of the line at the play position, after a row was edited.
    void showEditedLine();
    // Back to the drop zone without a media file.
    void closeMedia();
    void showJobMedia(const QString &path);
    // The media paused on its first frame, with its duration.
    void showFirstFrame();
    void storePlayerState();

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void updateSlider(qlonglong value);
    void updateSlider();
    void updateSliderUnit();
    void showDuration(qint64 ms);

private:
    MediaPlayer *player() const;
    void showLineText(const QString &text);

    Ui::VideoWidget *ui;
    bool m_mute = false;
    SpeedTipWidget *m_speedTip = nullptr;
    int m_unit = 1000;
    bool m_showingError = false;
};
