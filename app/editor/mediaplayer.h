#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// What the player panel needs of a media player. Positions and durations are
// milliseconds. "Playing" covers a paused player too: only stop ends it.
class MediaPlayer : public QObject
{
    Q_OBJECT
public:
    explicit MediaPlayer(QObject *parent = nullptr);

    // A widget that shows the video, owned by parent; null when none can be made.
    virtual QWidget *createVideoSurface(QWidget *parent) = 0;

    virtual void play(const QString &path) = 0;  // load and start
    virtual void play() = 0;                     // start the current file again
    virtual void load(const QString &path) = 0;  // load paused at the start: first frame, duration
    virtual void pause(bool paused) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
    virtual void seek(qint64 ms) = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual void setSpeed(double speed) = 0;
    virtual double speed() const = 0;
    virtual void setNotifyInterval(int ms) = 0;
    virtual int notifyInterval() const = 0;
    virtual void setVolume(double volume) = 0;  // 1.0 plays at the file's level
    virtual double volume() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool isMute() const = 0;

    using Factory = std::function<MediaPlayer *(QObject *parent)>;
    // Every player window makes its player through this; an empty factory
    // restores the Qt Multimedia player.
    static void setFactory(Factory factory);
    static MediaPlayer *create(QObject *parent);

signals:
    void positionChanged(qint64 ms);
    void started();
    void stopped();
    void notifyIntervalChanged();
    void seekFinished(qint64 ms);
    void durationChanged(qint64 ms);
    void errorOccurred(const QString &reason);
};
