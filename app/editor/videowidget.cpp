/*
 * Drives the media player from the transport bar and from hub signals, and reports play positions
 * back as subtitle rows. Positions arrive in milliseconds, pass through updateSlider or
 * slot_seekfinished to slot_CallBackPlayPos, which looks up the row in g_srtEntries, announces it
 * and writes its text under the video. The opened and paused flags and the media path are shared
 * state outside the widget, and their order against player calls matters: slot_playstoped takes a
 * stop for the end of the media when it is still marked opened and not paused. Code that stops the
 * player on purpose therefore clears the opened flag first.
 */
#include "videowidget.h"
#include "ui_videowidget.h"

#include "appstate.h"
#include "localcodec.h"
#include "mediaplayer.h"
#include "msgbox.h"
#include "signalproxy.h"
#include "speedtipwidget.h"
#include "srtentry.h"
#include "userdialogs.h"
#include "widgetfill.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QShortcut>

namespace {
// A subtitle line under the video shows up to two lines of text whole.
const int kSubtitleLines = 2;
// The button shows what the next press does: the play image while paused or stopped, the pause
// image while playing.
const char kPlayImage[] = "border-image: url(:/image/main/play_normal.png)";
const char kPauseImage[] = "border-image: url(:/image/main/pause_normal.png)";

// The first line of the list shown at t seconds (row -1: none).
struct LineAt
{
    int row = -1;
    double start = 0;
    double end = 0;
    QString text;
};

// Scans from the top and counts both ends of a line in, so where lines touch or overlap the
// earlier row wins: with 1 to 2 s and 2 to 3 s, t = 2 gives the first. In a gap, or with an empty
// list, row stays -1 and the text empty.
LineAt lineAt(double t)
{
    LineAt line;
    for (int i = 0; i < g_srtEntries.size(); ++i) {
        const SrtEntry &entry = g_srtEntries.at(i);
        const double start = timeToSeconds(entry.start);
        const double end = timeToSeconds(entry.end);
        if (start <= t && t <= end) {
            line.row = i;
            line.start = start;
            line.end = end;
            line.text = fromLocalText(entry.text);
            break;
        }
    }
    return line;
}
} // namespace

VideoWidget::VideoWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VideoWidget)
{
    assertGuiThread();
    setMediaOpened(false);
    ui->setupUi(this);
    // Has no parent, so it is a window of its own and the destructor has to delete it.
    m_speedTip = new SpeedTipWidget(nullptr);
    m_speedTip->hide();
    // Milliseconds per slider step, until updateSliderUnit takes over the player's own interval.
    m_unit = 1000;

    connect(ui->toolButton_PlaySwitch, &QToolButton::clicked, this, &VideoWidget::slot_clickPlaySwitchButton);
    connect(ui->toolButton_PlaySpeed, &QToolButton::clicked, this, &VideoWidget::slot_clickPlaySpeedButton);
    connect(ui->toolButton_MuteSwitch, &QToolButton::clicked, this, &VideoWidget::slot_clickMuteSwitchButton);
    connect(ui->toolButton_Volume, &QToolButton::clicked, this, &VideoWidget::slot_clickVolumeButton);
    connect(g_signalProxy, &SignalProxy::signal_SpeedSelect, this, &VideoWidget::slot_SpeedSelect);
    // QOverload<> picks the seekBySlider that reads the slider itself, since sliderPressed carries
    // no value.
    connect(ui->horizontalSlider, &QSlider::sliderPressed, this, QOverload<>::of(&VideoWidget::seekBySlider));
    connect(ui->horizontalSlider, &QSlider::sliderMoved, this, &VideoWidget::slot_SliderMoved);
    connect(ui->horizontalSlider, &MySlider::signal_click, this, &VideoWidget::slot_Sliderclicked);
    connect(g_signalProxy, &SignalProxy::signal_SelectMediafile, this, &VideoWidget::slot_SelectMediafile);
    connect(g_signalProxy, &SignalProxy::signal_SpinposChanged, this, &VideoWidget::slot_SpinposChanged);
    connect(g_signalProxy, &SignalProxy::signal_noticeSpaceButton, this, &VideoWidget::slot_noticeSpaceButton);
    connect(g_signalProxy, &SignalProxy::signal_NoticePausePos, this, &VideoWidget::slot_NoticePausePos);
    connect(g_signalProxy, &SignalProxy::signal_stopVideo, this, &VideoWidget::slot_stopVideo);
    connect(g_signalProxy, &SignalProxy::signal_srtListReplaced, this, &VideoWidget::showCurrentLine);
    // A row edited in the table or on its block shows at once, paused too.
    connect(g_signalProxy, &SignalProxy::signal_noticeUpdateWaveItem, this, &VideoWidget::showEditedLine);
    connect(g_signalProxy, &SignalProxy::signal_noticeUpdateSrtlistWidgetItem, this, &VideoWidget::showEditedLine);
    connect(g_signalProxy, &SignalProxy::signal_mediaClosed, this, &VideoWidget::closeMedia);
    connect(g_signalProxy, &SignalProxy::signal_showJobMedia, this, &VideoWidget::showJobMedia);
    connect(g_signalProxy, &SignalProxy::signal_storePlayerState, this, &VideoWidget::storePlayerState);

    ui->play_window->hide();
    // A font set by a style sheet is applied only on polishing; measured earlier, the height below
    // could come from the wrong font.
    ui->label_Srt->ensurePolished();
    // Fixed, so that text of two lines, one or none does not move the layout: at a line spacing of
    // 18 px the label is 2 x 18 + 4 = 40 px high.
    ui->label_Srt->setFixedHeight(kSubtitleLines * QFontMetrics(ui->label_Srt->font()).lineSpacing() + 4);
    ui->toolButton_Volume->setStyleSheet(QStringLiteral("border-image:url(:/image/main/volume_3.png)"));
    g_volumeLevel = 64;
    connect(ui->toolButton_Volume, &CustomToolButton::signal_setvolume, this,
            &VideoWidget::slot_noticePlayvolumeChanged);

    auto *space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    // Space is not limited to focus inside this widget: the whole window takes it.
    space->setContext(Qt::WindowShortcut);
    connect(space, &QShortcut::activated, this, &VideoWidget::slot_clickPlaySwitchButton);

    connect(g_signalProxy, &SignalProxy::signal_loadProject, this, &VideoWidget::slot_noticeloadproject);
    MediaPlayer *p = player();
    connect(p, &MediaPlayer::positionChanged, this, QOverload<qlonglong>::of(&VideoWidget::updateSlider));
    connect(p, &MediaPlayer::started, this, QOverload<>::of(&VideoWidget::updateSlider));
    connect(p, &MediaPlayer::stopped, this, &VideoWidget::slot_playstoped);
    connect(p, &MediaPlayer::notifyIntervalChanged, this, &VideoWidget::updateSliderUnit);
    connect(p, &MediaPlayer::seekFinished, this, &VideoWidget::slot_seekfinished);
    connect(p, &MediaPlayer::durationChanged, this, &VideoWidget::showDuration);
    // Queued: a failure reported inside play() is handled after the press.
    connect(p, &MediaPlayer::errorOccurred, this, &VideoWidget::slot_playError, Qt::QueuedConnection);
}

VideoWidget::~VideoWidget()
{
    delete m_speedTip;
    delete ui;
}

void VideoWidget::showPlayWindow()
{
    ui->fwidget->hide();
    ui->play_window->show();
}

PlayerWindow *VideoWidget::playerWindow() const
{
    return ui->play_window;
}

SpeedTipWidget *VideoWidget::speedTipWidget() const
{
    return m_speedTip;
}

int VideoWidget::sliderUnit() const
{
    return m_unit;
}

bool VideoWidget::isMuted() const
{
    return m_mute;
}

MediaPlayer *VideoWidget::player() const
{
    return ui->play_window->player();
}

// The opened flag decides what a press does: it opens and starts the media when clear, and toggles
// pause when set. Without a media path nothing happens.
void VideoWidget::slot_clickPlaySwitchButton()
{
    assertGuiThread();
    if (g_mediaPath.isEmpty())
        return;
    if (!isMediaOpened()) {
        showPlayWindow();
        g_projectSetting.TimeScaleValue = g_zoomFactor;
        ui->play_window->play(g_mediaPath);
        player()->setNotifyInterval(100);
        // The flags are set without asking whether play() worked; slot_playError takes them back
        // when a failure is reported.
        setPlayPaused(false);
        setMediaOpened(true);
        setPlayMode(PlayMode::Playing);
        ui->horizontalSlider->setValue(0);
        ui->toolButton_PlaySwitch->setStyleSheet(QLatin1String(kPauseImage));
        emit g_signalProxy->signal_StartEditSrt();
        emit g_signalProxy->signal_drawTimeblock();
        return;
    }
    ui->play_window->togglePause();
    // Flipped alongside the player, not read back from it: a pause made directly on the player
    // would leave this flag and the button behind.
    setPlayPaused(!isPlayPaused());
    if (isPlayPaused()) {
        ui->toolButton_PlaySwitch->setStyleSheet(QLatin1String(kPlayImage));
    } else {
        setPlayMode(PlayMode::Playing);
        ui->toolButton_PlaySwitch->setStyleSheet(QLatin1String(kPauseImage));
    }
}

void VideoWidget::slot_noticeSpaceButton()
{
    slot_clickPlaySwitchButton();
}

// Slider range and value are both counted in m_unit, so both are refreshed when it changes: 60000
// ms are 60 steps at a unit of 1000 and 600 at 100.
void VideoWidget::updateSliderUnit()
{
    // A zero interval would divide by zero below: keep the last good unit.
    const int interval = player()->notifyInterval();
    if (interval > 0)
        m_unit = interval;
    updateSlider();
}

void VideoWidget::updateSlider()
{
    updateSlider(player()->position());
}

void VideoWidget::updateSlider(qlonglong value)
{
    // A stopped player still reports positions (a speed change after the end
    // reports the end): the stop already set the labels and slider to 0.
    if (isPlayPaused() || !player()->isPlaying())
        return;
    const qint64 duration = player()->duration();
    const double t = value / 1000.0;
    const double total = duration / 1000.0;
    ui->label_Time1->setText(secondsToString(t));
    ui->label_Time2->setText(secondsToString(total));
    // The range goes first, because the slider clamps a value to the range it has. At a unit of
    // 100, 12345 ms of 60000 gives a range of 0 to 600 and the value 123.
    ui->horizontalSlider->setRange(0, int(duration / m_unit));
    ui->horizontalSlider->setValue(int(value / m_unit));
    slot_CallBackPlayPos(t, total);
}

// Does not ask whether the player is playing, as updateSlider does, so a seek made while paused
// still moves the label, the slider and the current line.
void VideoWidget::slot_seekfinished(qlonglong t)
{
    ui->label_Time1->setText(secondsToString(t / 1000.0));
    ui->horizontalSlider->setValue(int(t / m_unit));
    slot_CallBackPlayPos(t / 1000.0, player()->duration() / 1000.0);
}

// Times leave here scaled by 100 per second and the zoom: 2.5 s at zoom 2 is sent as 500. Between
// lines the position still goes out, with row -1 and both bounds at -1.0, and the empty text
// clears the label.
void VideoWidget::slot_CallBackPlayPos(double t, double)
{
    const LineAt line = lineAt(t);
    const double scale = 100 * g_zoomFactor;
    if (line.row >= 0)
        emit g_signalProxy->signal_noticePlayState(line.row, t * scale, line.start * scale, line.end * scale);
    else
        emit g_signalProxy->signal_noticePlayState(-1, t * scale, -1.0, -1.0);
    showLineText(line.text);
}

// Up to kSubtitleLines lines, each elided in its middle to the label's width;
// further lines join the last one.
void VideoWidget::showLineText(const QString &text)
{
    QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    // Folding from the end keeps the reading order: the lines a / b / c / d become a / b / c d and
    // then a / b c d.
    while (lines.size() > kSubtitleLines) {
        const QString last = lines.takeLast();
        lines.last() += QLatin1Char(' ') + last;
    }
    const QFontMetrics metrics(ui->label_Srt->font());
    for (QString &line : lines)
        line = metrics.elidedText(line, Qt::ElideMiddle, ui->label_Srt->contentsRect().width());
    ui->label_Srt->setText(lines.join(QLatin1Char('\n')));
}

void VideoWidget::showCurrentLine()
{
    if (isMediaOpened())
        slot_CallBackPlayPos(player()->position() / 1000.0, player()->duration() / 1000.0);
    else
        ui->label_Srt->clear();
}

// Changes the text alone: unlike showCurrentLine it announces no position, and it leaves the label
// as it is when no media is open.
void VideoWidget::showEditedLine()
{
    if (isMediaOpened())
        showLineText(lineAt(player()->position() / 1000.0).text);
}

void VideoWidget::closeMedia()
{
    // Playback ends before the file is taken away. As this clears the opened flag, the stop does
    // not count as an end and nothing is reopened.
    slot_stopVideo();
    ui->play_window->setFile(QString());
    ui->play_window->hide();
    ui->fwidget->show();
    ui->label_Srt->clear();
}

void VideoWidget::showJobMedia(const QString &path)
{
    if (path.isEmpty())
        return;
    // isHidden() tells whether the video itself was hidden, so the check also works while the page
    // around it is not on screen. Media already held keeps its position, and only its waveform is
    // requested again.
    if (path == mediaFile() && !ui->play_window->isHidden()) {
        emit g_signalProxy->signal_startLoadwavfile(path);
        // The new waveform's marker starts at 0: it goes where the player is.
        showCurrentLine();
    } else {
        slot_SelectMediafile(path);
    }
    // Returns at once when the media is open, so one that is playing is not paused by this.
    showFirstFrame();
}

// As a first play shows them, but paused: the next press plays on.
void VideoWidget::showFirstFrame()
{
    assertGuiThread();
    if (g_mediaPath.isEmpty() || isMediaOpened())
        return;
    showPlayWindow();
    g_projectSetting.TimeScaleValue = g_zoomFactor;
    // Both flags are set before load(). A stop during a failing load then finds the media paused,
    // so slot_playstoped does not call back here, and a duration reported during the load passes
    // the opened check in showDuration.
    setPlayPaused(true);
    setMediaOpened(true);
    ui->play_window->load(g_mediaPath);
    player()->setNotifyInterval(100);
    ui->horizontalSlider->setValue(0);
    ui->label_Time1->setText(secondsToString(0.0));
    ui->toolButton_PlaySwitch->setStyleSheet(QLatin1String(kPlayImage));
    // The duration may be known by now or follow through durationChanged; a value of 0 or less is
    // ignored, so asking early changes nothing.
    showDuration(player()->duration());
    showCurrentLine();
}

void VideoWidget::showDuration(qint64 ms)
{
    if (!isMediaOpened() || ms <= 0)
        return;
    ui->label_Time2->setText(secondsToString(ms / 1000.0));
    ui->horizontalSlider->setRange(0, int(ms / m_unit));
}

// The position is stored in seconds (12500 ms as 12.5), and as 0 when no media is open. Speed and
// volume are stored in either case.
void VideoWidget::storePlayerState()
{
    assertGuiThread();
    g_projectSetting.CurrentPlayPos = isMediaOpened() ? player()->position() / 1000.0 : 0.0;
    g_projectSetting.PlaySpeed = player()->speed();
    g_projectSetting.Volume = player()->volume();
}

QString VideoWidget::mediaFile() const
{
    return ui->play_window->file();
}

void VideoWidget::slot_SliderMoved(int i)
{
    seekBySlider(i);
}

// Turns slider steps back into milliseconds: step 123 at a unit of 100 is 12300 ms. The seek is
// dropped unless the player is playing.
void VideoWidget::seekBySlider(int value)
{
    if (player()->isPlaying())
        player()->seek(qint64(value * m_unit));
}

void VideoWidget::seekBySlider()
{
    seekBySlider(ui->horizontalSlider->value());
}

void VideoWidget::slot_Sliderclicked(int i)
{
    // The mode is set before the seek, so whatever reacts to the seek already finds SliderSeek.
    if (isPlayPaused())
        setPlayMode(PlayMode::SliderSeek);
    ui->horizontalSlider->setValue(i);
    seekBySlider(i);
}

// Takes seconds, so 2.5 seeks to 2500 ms, and passes the seek on whether or not the player is
// playing.
void VideoWidget::slot_SpinposChanged(double d)
{
    player()->seek(qint64(d * 1000));
}

// Only shows a position, given in seconds: the player is not moved and the subtitle text stays.
void VideoWidget::slot_NoticePausePos(double t, double dTotal)
{
    ui->label_Time1->setText(secondsToString(t));
    ui->label_Time2->setText(secondsToString(dTotal));
    // A zero total would make the share infinite or undefined: show the start.
    const int percent = dTotal > 0 ? int((t / dTotal + 0.005) * 100) : ui->horizontalSlider->minimum();
    ui->horizontalSlider->setValue(percent);
}

void VideoWidget::slot_SelectMediafile(QString strFile)
{
    assertGuiThread();
    showPlayWindow();
    // Other media: the opened project no longer describes what "save" writes.
    if (strFile != g_mediaPath)
        g_currentProjectPath.clear();
    // Overwritten after the comparison above, which needs the old path. slot_noticeloadproject
    // passes the current path and so keeps its project path.
    g_mediaPath = strFile;
    if (isMediaOpened()) {
        setMediaOpened(false);  // before the stop: this is no end of the media
        player()->stop();
    }
    setPlayPaused(false);
    // Waiting events run before the waveform is requested. strFile is a copy, so the calls below
    // use one and the same file even if an event changes g_mediaPath.
    QCoreApplication::processEvents();
    emit g_signalProxy->signal_startLoadwavfile(strFile);
    ui->play_window->setFile(strFile);
}

void VideoWidget::slot_noticeloadproject()
{
    assertGuiThread();
    slot_SelectMediafile(g_mediaPath);
    // The new waveform and the player's start each take tens of ms with a
    // million lines: input waiting between them is taken first.
    QCoreApplication::processEvents();
    // Events handled above may have opened or paused the media. With both flags cleared, the press
    // below takes the opening branch and starts the file.
    setPlayPaused(false);
    setMediaOpened(false);
    g_mediaDuration = g_projectSetting.TotalTime;
    slot_clickPlaySwitchButton();
    // Sent after the press, which sets the slider to 0 and would otherwise wipe out the saved
    // position on display.
    emit g_signalProxy->signal_NoticePausePos(g_projectSetting.CurrentPlayPos, g_mediaDuration);
    emit g_signalProxy->signal_noticeShowLoadProjectLayer(false);
}

// The player stopping while the open media plays is the media's end: it
// stays open, paused at its start as after opening it, so that its lines can
// still be edited and the next press plays it again. Every other stop closes
// the media first; a stop while paused (a failed load) is no end either.
void VideoWidget::slot_playstoped()
{
    // Read before the resets below, which would make it false every time.
    const bool ended = isMediaOpened() && !isPlayPaused();
    setMediaOpened(false);
    setPlayPaused(false);
    setPlayMode(PlayMode::Playing);
    ui->horizontalSlider->setValue(0);
    ui->label_Time1->setText(secondsToString(0.0));
    ui->label_Time2->setText(secondsToString(0.0));
    ui->toolButton_PlaySwitch->setStyleSheet(QLatin1String(kPlayImage));
    // Needs the opened flag cleared above, since showFirstFrame does nothing for open media.
    if (ended)
        showFirstFrame();
}

void VideoWidget::slot_stopVideo()
{
    setMediaOpened(false);
    ui->play_window->stop();
    // Called directly too, so the panel is reset even if the player was already stopped and sends
    // no signal. A second run leaves the same state.
    slot_playstoped();
}

void VideoWidget::slot_playError(const QString &reason)
{
    qWarning() << "media cannot be played:" << reason;
    setMediaOpened(false);
    ui->play_window->stop();
    slot_playstoped();
    // A further failure while the notice is up still resets the panel, but opens no second notice.
    if (m_showingError)
        return;
    m_showingError = true;
    userDialogs().notice(QStringLiteral("无法播放媒体文件：%1").arg(QFileInfo(g_mediaPath).fileName()), this);
    m_showingError = false;
}

void VideoWidget::slot_clickPlaySpeedButton()
{
    const QPoint p = mapToGlobal(ui->toolButton_PlaySpeed->pos());
    // The tip is placed in screen coordinates, its lower edge at the button's top and its middle
    // 16 px right of the button's left edge.
    m_speedTip->move(p.x() - m_speedTip->width() / 2 + 16, p.y() - m_speedTip->height());
    m_speedTip->show();
}

void VideoWidget::slot_SpeedSelect(double d)
{
    // The 'g' format drops trailing zeros, so 1.0 gives "1" and is shown as "1X", while 1.5 stays
    // "1.5" without a suffix.
    QString text = QString::number(d, 'g', 6).trimmed();
    if (text == QLatin1String("1") || text == QLatin1String("2"))
        text += QLatin1Char('X');
    ui->toolButton_PlaySpeed->setText(text);
    if (player())
        player()->setSpeed(d);
}

void VideoWidget::slot_clickMuteSwitchButton()
{
    m_mute = !m_mute;
    if (MediaPlayer *audio = ui->play_window->audio())
        audio->setMute(m_mute);
    ui->toolButton_MuteSwitch->setStyleSheet(m_mute ? QStringLiteral("border-image: url(:/image/main/mute_normal.png)")
                                                    : QStringLiteral("border-image: url(:/image/main/unmute_normal.png)"));
}

void VideoWidget::slot_clickVolumeButton()
{
    qDebug() << "click volume button";
}

void VideoWidget::slot_noticePlayvolumeChanged(double d)
{
    // Changing the volume ends muting, through the button's own slot so that its image follows.
    if (m_mute)
        slot_clickMuteSwitchButton();
    if (MediaPlayer *audio = ui->play_window->audio())
        audio->setVolume(2.0 * d);
}

void VideoWidget::paintEvent(QPaintEvent *event)
{
    fillWidget(this, QColor(51, 51, 51));
    QWidget::paintEvent(event);
}
