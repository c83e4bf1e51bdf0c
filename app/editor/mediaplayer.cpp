/*
 * Decides which player create() returns: the installed factory's, or a QtMediaPlayer when the
 * factory is empty.
 */
#include "mediaplayer.h"

#include "qtmediaplayer.h"

namespace {
MediaPlayer::Factory &factory()
{
    // Constructed on first use, so setFactory may be called early.
    static MediaPlayer::Factory f;
    return f;
}
} // namespace

MediaPlayer::MediaPlayer(QObject *parent)
    : QObject(parent)
{
}

void MediaPlayer::setFactory(Factory f)
{
    factory() = std::move(f);
}

MediaPlayer *MediaPlayer::create(QObject *parent)
{
    if (factory())
        return factory()(parent);
    return new QtMediaPlayer(parent);
}
