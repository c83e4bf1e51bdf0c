/*
 * Stacks a file name button above the video surface and passes playback calls to the one
 * MediaPlayer it creates and owns. The player comes first in the constructor because it makes the
 * surface, which may be null and is checked wherever it is used later. setFile() only records the
 * path and labels the button; playing needs a separate play() or load().
 */
#include "playerwindow.h"

#include "mediaplayer.h"
#include "showinfolder.h"
#include "userdialogs.h"

#include <QFileInfo>
#include <QToolButton>
#include <QVBoxLayout>

PlayerWindow::PlayerWindow(QWidget *parent)
    : QWidget(parent)
{
    // Created without a parent, so the destructor has to delete it.
    m_player = MediaPlayer::create(nullptr);
    auto *layout = new QVBoxLayout;

    m_fileButton = new QToolButton(this);
    m_fileButton->setObjectName(QStringLiteral("toolButton_File"));
    m_fileButton->setFixedHeight(20);
    m_fileButton->setStyleSheet(QStringLiteral("background:transparent;color:#9a9a9a;border:none;"));
    m_fileButton->setIcon(QIcon(QStringLiteral(":/image/main/opendir_normal.png")));
    m_fileButton->setIconSize(QSize(18, 18));
    m_fileButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_fileButton, &QToolButton::clicked, this, &PlayerWindow::slot_openFilePath);
    layout->addWidget(m_fileButton);

    m_videoSurface = m_player->createVideoSurface(this);
    if (!m_videoSurface) {
        Question question = Question::information(tr("Can not create video renderer"));
        question.title = QStringLiteral("QtAV error");
        userDialogs().ask(nullptr, question);
    } else {
        QSizePolicy policy = m_videoSurface->sizePolicy();
        // The surface keeps its place in the layout while setVideoCovered() hides it, so the
        // button above does not shift.
        policy.setRetainSizeWhenHidden(true);
        m_videoSurface->setSizePolicy(policy);
        layout->addWidget(m_videoSurface);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setLayout(layout);
}

PlayerWindow::~PlayerWindow()
{
    // The surface may refer to the player: let it go first.
    delete m_videoSurface;
    delete m_player;
}

void PlayerWindow::play(const QString &path)
{
    // An empty path is ignored and leaves the player as it was.
    if (!path.isEmpty())
        m_player->play(path);
}

void PlayerWindow::load(const QString &path)
{
    if (!path.isEmpty())
        m_player->load(path);
}

void PlayerWindow::stop()
{
    if (m_player->isPlaying())
        m_player->stop();
}

void PlayerWindow::togglePause()
{
    // This relies on isPlaying() being true while paused too, as in QtMediaPlayer; a paused player
    // then resumes through pause(false), and only a stopped one goes through play().
    if (m_player->isPlaying())
        m_player->pause(!m_player->isPaused());
    else
        m_player->play();
}

MediaPlayer *PlayerWindow::player() const
{
    return m_player;
}

MediaPlayer *PlayerWindow::audio() const
{
    return m_player;
}

void PlayerWindow::setFile(const QString &path)
{
    m_path = path;
    m_fileButton->setText(QFileInfo(path).fileName());
}

QString PlayerWindow::file() const
{
    return m_path;
}

QString PlayerWindow::fileButtonText() const
{
    return m_fileButton->text();
}

void PlayerWindow::setVideoCovered(bool covered)
{
    if (m_videoSurface)
        m_videoSurface->setVisible(!covered);
}

bool PlayerWindow::isVideoCovered() const
{
    // isHidden() looks at the surface's own state: one that is unseen only because its window is
    // not shown does not count as covered. Without a surface the answer is false.
    return m_videoSurface && m_videoSurface->isHidden();
}

void PlayerWindow::slot_openFilePath()
{
    QString path = m_path;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    showInFolder(path);
}
