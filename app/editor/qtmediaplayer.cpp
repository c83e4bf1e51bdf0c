/*
 * Fits QMediaPlayer to the MediaPlayer interface: commands go to m_player, and its position,
 * duration and error signals are passed on. play(path) and load() both go through setMediaFile(),
 * which checks the backend and the file first. Failures found there are announced by reportLater()
 * from the event loop, after the call has returned. started and stopped are worked out in
 * onStateChanged() from the previous state kept in m_state.
 */
#include "qtmediaplayer.h"

#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

QtMediaPlayer::QtMediaPlayer(QObject *parent)
    : MediaPlayer(parent)
    , m_player(new QMediaPlayer(this, QMediaPlayer::VideoSurface))
{
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaPlayer::positionChanged);
    connect(m_player, &QMediaPlayer::stateChanged, this, &QtMediaPlayer::onStateChanged);
    connect(m_player, &QMediaObject::notifyIntervalChanged, this, &MediaPlayer::notifyIntervalChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &MediaPlayer::durationChanged);
    connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this, [this](QMediaPlayer::Error) {
        emit errorOccurred(m_player->errorString());
    });
}

bool QtMediaPlayer::isAvailable() const
{
    return m_player->isAvailable();
}

QWidget *QtMediaPlayer::createVideoSurface(QWidget *parent)
{
    auto *surface = new QVideoWidget(parent);
    m_player->setVideoOutput(surface);
    return surface;
}

// Both checks come before setMedia(), so a refused file leaves the current media in place. A
// directory is refused as well, since isFile() is false for it.
bool QtMediaPlayer::setMediaFile(const QString &path)
{
    if (!isAvailable()) {
        reportLater(QStringLiteral("no media backend (GStreamer plugins missing)"));
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        reportLater(QStringLiteral("file not found"));
        return false;
    }
    m_player->setMedia(QUrl::fromLocalFile(path));
    return true;
}

void QtMediaPlayer::play(const QString &path)
{
    if (setMediaFile(path))
        m_player->play();
}

void QtMediaPlayer::play()
{
    // Checked here again because this overload does not pass through setMediaFile().
    if (!isAvailable()) {
        reportLater(QStringLiteral("no media backend (GStreamer plugins missing)"));
        return;
    }
    m_player->play();
}

void QtMediaPlayer::load(const QString &path)
{
    // Paused from stopped, the pipeline shows the first frame and learns the duration.
    if (setMediaFile(path))
        m_player->pause();
}

void QtMediaPlayer::pause(bool paused)
{
    // On a stopped player pause(false) starts playback, as it is a plain play().
    if (paused)
        m_player->pause();
    else
        m_player->play();
}

void QtMediaPlayer::stop()
{
    m_player->stop();
}

bool QtMediaPlayer::isPlaying() const
{
    // Paused counts as playing; isPaused() tells the two apart.
    return m_player->state() != QMediaPlayer::StoppedState;
}

bool QtMediaPlayer::isPaused() const
{
    return m_player->state() == QMediaPlayer::PausedState;
}

void QtMediaPlayer::seek(qint64 ms)
{
    m_player->setPosition(ms);
    // Qt Multimedia has no seek-done notice; report once the request is queued.
    QTimer::singleShot(0, this, [this] { emit seekFinished(m_player->position()); });
}

qint64 QtMediaPlayer::position() const
{
    return m_player->position();
}

qint64 QtMediaPlayer::duration() const
{
    return m_player->duration();
}

void QtMediaPlayer::setSpeed(double speed)
{
    m_player->setPlaybackRate(speed);
}

double QtMediaPlayer::speed() const
{
    return m_player->playbackRate();
}

void QtMediaPlayer::setNotifyInterval(int ms)
{
    m_player->setNotifyInterval(ms);
}

int QtMediaPlayer::notifyInterval() const
{
    return m_player->notifyInterval();
}

void QtMediaPlayer::setVolume(double volume)
{
    // Qt Multimedia cannot amplify: 1.0 and above play at full level.
    m_volume = volume;
    m_player->setVolume(qRound(qBound(0.0, volume, 1.0) * 100));
}

double QtMediaPlayer::volume() const
{
    return m_volume;
}

void QtMediaPlayer::setMute(bool mute)
{
    m_player->setMuted(mute);
}

bool QtMediaPlayer::isMute() const
{
    return m_player->isMuted();
}

void QtMediaPlayer::onStateChanged(QMediaPlayer::State state)
{
    const QMediaPlayer::State previous = m_state;
    // Stored before the signals go out, so a receiver that changes the state again is compared
    // with the new state.
    m_state = state;
    // Only a direct step from stopped to playing counts as a start. After load() the state goes
    // from stopped to paused and then to playing, which emits neither signal.
    if (previous == QMediaPlayer::StoppedState && state == QMediaPlayer::PlayingState)
        emit started();
    else if (previous != QMediaPlayer::StoppedState && state == QMediaPlayer::StoppedState)
        emit stopped();
}

void QtMediaPlayer::reportLater(const QString &reason)
{
    // The reason is captured by value because it is used after this call returns; with this as the
    // context, the report is dropped if the player is destroyed first.
    QTimer::singleShot(0, this, [this, reason] { emit errorOccurred(reason); });
}
