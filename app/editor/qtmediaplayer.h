#pragma once

#include "mediaplayer.h"

#include <QMediaPlayer>

// The media player on Qt Multimedia (GStreamer on Linux). Without a usable
// backend every play reports an error instead of playing.
class QtMediaPlayer : public MediaPlayer
{
    Q_OBJECT
public:
    explicit QtMediaPlayer(QObject *parent = nullptr);

    bool isAvailable() const;

    QWidget *createVideoSurface(QWidget *parent) override;
    void play(const QString &path) override;
    void play() override;
    void load(const QString &path) override;
    void pause(bool paused) override;
    void stop() override;
    bool isPlaying() const override;
    bool isPaused() const override;
    void seek(qint64 ms) override;
    qint64 position() const override;
    qint64 duration() const override;
    void setSpeed(double speed) override;
    double speed() const override;
    void setNotifyInterval(int ms) override;
    int notifyInterval() const override;
    void setVolume(double volume) override;
    double volume() const override;
    void setMute(bool mute) override;
    bool isMute() const override;

private:
    void onStateChanged(QMediaPlayer::State state);
    // Hands the file to the player; false (reported later) when it cannot play.
    bool setMediaFile(const QString &path);
    void reportLater(const QString &reason);

    QMediaPlayer *m_player;
    QMediaPlayer::State m_state = QMediaPlayer::StoppedState;
    double m_volume = 1.0;
};
