/*
 * Stands in for a real player by keeping a small state machine that the code under test drives
 * through the MediaPlayer calls, while the test drives it through advanceTo(), finish() and
 * fail(). Nothing moves by itself: no timer runs, so the position changes only when a call sets
 * it. State and position are stored before a signal goes out, so a slot that queries the player
 * sees the new values.
 */
#pragma once

#include "mediaplayer.h"

#include <QList>
#include <QPointer>
#include <QWidget>

// A media player that plays nothing: it records the calls and lets the test
// move the position, finish the media or fail. Signals come at once.
class FakeMediaPlayer : public MediaPlayer
{
public:
    enum class State { Stopped, Playing, Paused };

    explicit FakeMediaPlayer(QObject *parent = nullptr)
        : MediaPlayer(parent)
    {
    }

    // The fake made last; install() makes every new player window use fakes.
    static QPointer<FakeMediaPlayer> &last()
    {
        // A QPointer turns null when its fake is destroyed, so a test can tell that the player is
        // gone.
        static QPointer<FakeMediaPlayer> p;
        return p;
    }
    static void install(bool withSurface = true)
    {
        // The flag is captured by value because the factory runs after install() has returned.
        MediaPlayer::setFactory([withSurface](QObject *parent) {
            auto *fake = new FakeMediaPlayer(parent);
            fake->m_withSurface = withSurface;
            last() = fake;
            return fake;
        });
    }

    QWidget *createVideoSurface(QWidget *parent) override
    {
        return m_withSurface ? new QWidget(parent) : nullptr;
    }
    void play(const QString &path) override
    {
        playedPaths << path;
        m_position = 0;
        start();
    }
    void load(const QString &path) override
    {
        loadedPaths << path;
        m_position = 0;
        m_state = State::Paused;
        // Loading ends paused and without started(); a later pause(false) moves to Playing
        // silently.
        emit durationChanged(m_duration);
    }
    void play() override
    {
        // Keeps the position, unlike play(path), and adds nothing to playedPaths.
        ++restarts;
        start();
    }
    void pause(bool paused) override
    {
        if (m_state != State::Stopped)
            m_state = paused ? State::Paused : State::Playing;
    }
    void stop() override
    {
        // Counts calls even when already stopped, but stopped() is emitted only on a real change:
        // two calls in a row give stops == 2 and one signal.
        ++stops;
        if (m_state == State::Stopped)
            return;
        m_state = State::Stopped;
        m_position = 0;
        emit stopped();
    }
    // True while paused as well; check isPaused() to tell the two apart.
    bool isPlaying() const override { return m_state != State::Stopped; }
    bool isPaused() const override { return m_state == State::Paused; }
    void seek(qint64 ms) override
    {
        seeks << ms;
        m_position = ms;
        emit seekFinished(ms);
    }
    qint64 position() const override { return m_position; }
    qint64 duration() const override { return m_duration; }
    void setSpeed(double s) override { m_speed = s; }
    double speed() const override { return m_speed; }
    void setNotifyInterval(int ms) override
    {
        const bool changed = ms != m_interval;
        m_interval = ms;
        if (changed)
            emit notifyIntervalChanged();
    }
    int notifyInterval() const override { return m_interval; }
    void setVolume(double v) override { m_volume = v; }
    double volume() const override { return m_volume; }
    void setMute(bool m) override { m_mute = m; }
    bool isMute() const override { return m_mute; }

    State state() const { return m_state; }
    // Emits nothing; listeners hear the value at the next load(), so set it beforehand.
    void setDuration(qint64 ms) { m_duration = ms; }
    // Not clamped to the duration: 70000 is reported as is against the default 60000.
    void advanceTo(qint64 ms)
    {
        m_position = ms;
        emit positionChanged(ms);
    }
    // Leaves the position and the stops count alone, unlike stop().
    void finish()
    {
        m_state = State::Stopped;
        emit stopped();
    }
    void fail(const QString &reason)
    {
        m_state = State::Stopped;
        emit errorOccurred(reason);
    }

    QStringList playedPaths;
    QStringList loadedPaths;
    QList<qint64> seeks;
    int restarts = 0;
    int stops = 0;

private:
    void start()
    {
        m_state = State::Playing;
        emit started();
    }

    State m_state = State::Stopped;
    bool m_withSurface = true;
    qint64 m_position = 0;
    qint64 m_duration = 60000;
    double m_speed = 1.0;
    int m_interval = 1000;
    double m_volume = 1.0;
    bool m_mute = false;
};
