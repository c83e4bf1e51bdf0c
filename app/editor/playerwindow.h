#pragma once

#include <QString>
#include <QWidget>

class MediaPlayer;
class QToolButton;

// The video surface with a strip above it naming the media file; a click on
// the strip shows the file in the file manager. Wraps the player for the panel.
class PlayerWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerWindow(QWidget *parent = nullptr);
    ~PlayerWindow() override;

    void play(const QString &path);
    // Paused on the first frame, without playing.
    void load(const QString &path);
    void stop();
    void togglePause();
    MediaPlayer *player() const;
    MediaPlayer *audio() const;  // volume and mute; null without a player
    void setFile(const QString &path);
    QString file() const;
    QString fileButtonText() const;
    // While a layer covers the panel the video is not drawn: it plays in a
    // native window of its own, which no widget can be painted over.
    void setVideoCovered(bool covered);
    bool isVideoCovered() const;

public slots:
    void slot_openFilePath();

private:
    QWidget *m_videoSurface = nullptr;
    MediaPlayer *m_player = nullptr;
    QToolButton *m_fileButton = nullptr;
    QString m_path;
};
