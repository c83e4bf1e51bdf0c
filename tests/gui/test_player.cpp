/*
 * Drives a VideoWidget panel through the shared signal hub and through its own buttons, then
 * compares the global play state, the labels, the slider and the calls recorded by a fake player.
 * Before each row init() installs the fake and then builds the panel, so fake() is the player
 * behind that panel; cleanup() drops the panel before it resets the factory. Media time moves when
 * a test calls advanceTo(), which keeps most results independent of the clock. Data functions
 * supply rows to the test of the same name. realPlayerSmoke() swaps the fake for the real
 * QtMediaPlayer.
 */
#include "appstate.h"
#include "customtoolbutton.h"
#include "fakedialogs.h"
#include "fakemediaplayer.h"
#include "guitestsupport.h"
#include "mouseevents.h"
#include "myslider.h"
#include "playerwindow.h"
#include "qtmediaplayer.h"
#include "showinfolder.h"
#include "signalproxy.h"
#include "speedlabel.h"
#include "speedtipwidget.h"
#include "srtentry.h"
#include "srtfixtures.h"
#include "testenv.h"
#include "testmedia.h"
#include "testskip.h"
#include "videowidget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The button is passed twice, once as the one that changed and once as the set now held, which is
// how Qt describes a press.
void press(QWidget *w, Qt::MouseButton button, QPoint at)
{
    sendMouse(w, QEvent::MouseButtonPress, at, button, button);
}

// A released button is no longer in the held set, hence NoButton at the end. The button is fixed
// to the left one, so this pairs with a left press.
void release(QWidget *w, QPoint at)
{
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// A drag as Qt reports it: no button changes during the move, while the left one is still held.
void move(QWidget *w, QPoint at)
{
    sendMouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}

} // namespace

// Qt Test runs the private slots in the order declared, with init() and cleanup() around each data
// row, so a row starts from a new panel and reset globals.
class TestPlayer final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void takingMedia_data();
    void takingMedia();
    void presses_data();
    void presses();
    void positionNotices_data();
    void positionNotices();
    void pausedIgnoresUpdatesButNotSeeks();
    void linesUnderVideoShownWhole_data();
    void linesUnderVideoShownWhole();
    void jobMediaShowsFirstFrame_data();
    void jobMediaShowsFirstFrame();
    void seekRequests_data();
    void seekRequests();
    void sliderClickOnPanel_data();
    void sliderClickOnPanel();
    void sliderClickValue_data();
    void sliderClickValue();
    void pausePosition_data();
    void pausePosition();
    void volumeDrag_data();
    void volumeDrag();
    void muteToggle();
    void speedChoices_data();
    void speedChoices();
    void speedPopupPlacementAndTimer();
    void endOfMediaAllowsReplay();
    void stoppedPlayerPositionIgnored();
    void loadProjectShowsStoredPosition();
    void unplayableMediaKeepsPageUsable();
    void missingRendererIsReported();
    void realPlayerSmoke();
    void showInFolderNeedsTheFile();

private:
    // missingRendererIsReported() and realPlayerSmoke() empty this early to set up a player of
    // their own; the reset in cleanup() then finds a null pointer, which is harmless.
    std::unique_ptr<VideoWidget> m_panel;
    // Asks for the latest fake at each call instead of keeping a pointer, so it also follows a
    // player made in the middle of a test.
    FakeMediaPlayer *fake() const { return FakeMediaPlayer::last(); }
    // Leaves the media open and playing. One further press of the play switch pauses it, which
    // many tests use as their next step.
    void openAndPlay(const QString &path = QStringLiteral("/media/talk.mp4"));
};

void TestPlayer::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
}

void TestPlayer::init()
{
    // Must come before the VideoWidget is built: the player is created with the window, from the
    // factory installed at that moment.
    FakeMediaPlayer::install();
    // These globals outlive the panel. Without the reset, the media, zoom, subtitles or paused
    // state of one row would show up in the next.
    g_mediaPath.clear();
    g_currentProjectPath.clear();
    g_zoomFactor = 1.0;
    g_srtEntries.clear();
    setPlayMode(PlayMode::SliderSeek);
    setPlayPaused(false);
    // Built without a parent, so the unique_ptr is the sole owner and can destroy it at any point
    // of a test.
    m_panel = std::make_unique<VideoWidget>(nullptr);
    m_panel->resize(700, 400);
    // If this fails, Qt Test skips the row, so tests may use fake() without a null check of their
    // own.
    QVERIFY(fake());
}

void TestPlayer::cleanup()
{
    // The panel goes first, while the subtitles and the factory it was built with are still in
    // place.
    m_panel.reset();
    g_srtEntries.clear();
    // An empty factory brings back the real player type, which realPlayerSmoke() relies on as
    // well.
    MediaPlayer::setFactory({});
}

void TestPlayer::openAndPlay(const QString &path)
{
    // Choosing the media sets g_mediaPath but does not start it; the press that follows does.
    // takingMedia() checks these two steps one by one. endOfMediaAllowsReplay() compares against
    // the default path, so changing that default breaks it.
    emit g_signalProxy->signal_SelectMediafile(path);
    m_panel->slot_clickPlaySwitchButton();
}

void TestPlayer::takingMedia_data()
{
    QTest::addColumn<int>("pressesBefore");  // 0 none, 1 playing, 2 paused
    QTest::addRow("first media") << 0;
    QTest::addRow("while playing") << 1;
    QTest::addRow("while paused") << 2;
}

// Works in two phases: choosing new media must stop the old one and reset the state without
// playing, and the next press must open the new one and announce it.
void TestPlayer::takingMedia()
{
    QFETCH(int, pressesBefore);
    if (pressesBefore > 0) {
        openAndPlay(QStringLiteral("/media/old.mp4"));
        // openAndPlay() leaves the old media playing, so one more press brings it to the paused
        // case.
        if (pressesBefore == 2)
            m_panel->slot_clickPlaySwitchButton();
    }
    QSignalSpy wave(g_signalProxy, &SignalProxy::signal_startLoadwavfile);
    // The difference is compared further down, so stops made while the old media was set up do not
    // count.
    const int stopsBefore = fake()->stops;
    emit g_signalProxy->signal_SelectMediafile(QStringLiteral("/media/新 talk.mp4"));

    QCOMPARE(g_mediaPath, QStringLiteral("/media/新 talk.mp4"));
    QVERIFY(!isMediaOpened());
    QVERIFY(!isPlayPaused());
    // One stop is expected whether the old media was playing or paused, and none if nothing had
    // been opened.
    QCOMPARE(fake()->stops - stopsBefore, pressesBefore > 0 ? 1 : 0);
    QCOMPARE(fake()->state(), FakeMediaPlayer::State::Stopped);
    QCOMPARE(wave.size(), 1);
    QCOMPARE(wave.at(0).at(0).toString(), g_mediaPath);
    // The panel is not shown in this test, so isVisible() would be false for its children in any
    // case. isHidden() tells whether the child itself was hidden.
    QVERIFY(child<QWidget>(m_panel.get(), "fwidget")->isHidden());
    QVERIFY(!m_panel->playerWindow()->isHidden());
    QCOMPARE(m_panel->playerWindow()->fileButtonText(), QStringLiteral("新 talk.mp4"));

    QSignalSpy edit(g_signalProxy, &SignalProxy::signal_StartEditSrt);
    QSignalSpy blocks(g_signalProxy, &SignalProxy::signal_drawTimeblock);
    // Changed after the media was chosen, so that 1.25 in the project setting proves the zoom is
    // taken over at the press and not at the choice.
    g_zoomFactor = 1.25;
    m_panel->slot_clickPlaySwitchButton();
    QVERIFY(isMediaOpened());
    QVERIFY(!isPlayPaused());
    QCOMPARE(playMode(), PlayMode::Playing);
    QCOMPARE(fake()->playedPaths.last(), g_mediaPath);
    // The player reports each 100 ms and a slider step is worth the same 100 ms, so one notice
    // moves the slider by one step.
    QCOMPARE(fake()->notifyInterval(), 100);
    QCOMPARE(m_panel->sliderUnit(), 100);
    QCOMPARE(g_projectSetting.TimeScaleValue, 1.25);
    QCOMPARE(edit.size(), 1);
    QCOMPARE(blocks.size(), 1);
}

// The last column is a part of the picture name in the button's style sheet. The button shows what
// a press would do next: a pause picture while playing, a play picture while paused.
void TestPlayer::presses_data()
{
    QTest::addColumn<QString>("media");
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("image");
    QTest::addRow("no media: nothing") << "" << 2 << false << false << "";
    QTest::addRow("first press plays") << "/m/a.mp4" << 1 << true << false << "pause_normal";
    QTest::addRow("second pauses") << "/m/a.mp4" << 2 << true << true << "play_normal";
    QTest::addRow("third resumes") << "/m/a.mp4" << 3 << true << false << "pause_normal";
}

void TestPlayer::presses()
{
    QFETCH(QString, media);
    QFETCH(int, presses);
    QFETCH(bool, opened);
    QFETCH(bool, paused);
    QFETCH(QString, image);
    g_mediaPath = media;
    // Button, the hub's space notice and the panel slot are the same press.
    for (int i = 0; i < presses; ++i) {
        // The second press goes through the hub and the others through the button, so pausing by
        // one way and resuming by the other is covered too.
        if (i == 1)
            emit g_signalProxy->signal_noticeSpaceButton();
        else
            child<QToolButton>(m_panel.get(), "toolButton_PlaySwitch")->click();
        if (i == 1 && paused)
            setPlayMode(PlayMode::RulerSeek);  // a ruler move while paused
    }
    QCOMPARE(isMediaOpened(), opened);
    QCOMPARE(isPlayPaused(), paused);
    if (opened)
        QCOMPARE(fake()->state(), paused ? FakeMediaPlayer::State::Paused : FakeMediaPlayer::State::Playing);
    else
        QVERIFY(fake()->playedPaths.isEmpty());
    if (opened && !paused)
        QCOMPARE(playMode(), PlayMode::Playing);
    if (presses == 2 && paused)
        QCOMPARE(playMode(), PlayMode::RulerSeek);  // pausing leaves the mode alone
    QCOMPARE(child<QToolButton>(m_panel.get(), "toolButton_PlaySwitch")->styleSheet().contains(image), true);
}

void TestPlayer::positionNotices_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("pos");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<QString>("text");
    QTest::addRow("inside first") << 1.0 << qint64(1500) << 0 << 150.0 << 100.0 << 200.0 << "第一句";
    // 2000 ms is both the end of the first entry and the start of the second, so this row fixes
    // which one wins.
    QTest::addRow("shared boundary goes to the earlier") << 1.0 << qint64(2000) << 0 << 200.0 << 100.0 << 200.0
                                                         << "第一句";
    QTest::addRow("second, zoomed") << 1.5 << qint64(3000) << 1 << 450.0 << 300.0 << 525.0 << "second";
    QTest::addRow("gap") << 1.0 << qint64(4000) << -1 << 400.0 << -1.0 << -1.0 << "";
}

void TestPlayer::positionNotices()
{
    QFETCH(double, zoom);
    QFETCH(qint64, ms);
    QFETCH(int, index);
    QFETCH(double, pos);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QString, text);
    g_srtEntries = {entrySeconds(1.0, 2.0, QStringLiteral("第一句")),
                    entrySeconds(2.0, 3.5, QStringLiteral("second")),
                    entrySeconds(5.0, 6.0, QStringLiteral("third"))};
    g_zoomFactor = zoom;
    // In milliseconds. It yields 00:01:01,234 in the length label and 61234 / 100 = 612 as the
    // slider maximum, the rest being cut off.
    fake()->setDuration(61234);
    openAndPlay();
    // Created after the start of playback, so it counts the notice from advanceTo() alone.
    QSignalSpy state(g_signalProxy, &SignalProxy::signal_noticePlayState);
    fake()->advanceTo(ms);

    QCOMPARE(state.size(), 1);
    QCOMPARE(state.at(0).at(0).toInt(), index);
    QCOMPARE(state.at(0).at(1).toDouble(), pos);
    QCOMPARE(state.at(0).at(2).toDouble(), start);
    QCOMPARE(state.at(0).at(3).toDouble(), end);
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Srt")->text(), text);
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Time1")->text(), secondsToString(ms / 1000.0));
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Time2")->text(), QStringLiteral("00:01:01,234"));
    auto *slider = child<MySlider>(m_panel.get(), "horizontalSlider");
    QCOMPARE(slider->maximum(), 612);
    QCOMPARE(slider->value(), int(ms / 100));
}

// Two things arrive while paused and must be told apart: a position update from the player, which
// is dropped, and a requested seek, which moves the labels and the slider.
void TestPlayer::pausedIgnoresUpdatesButNotSeeks()
{
    // 204 characters are too wide for the label, so the text must be shortened in the middle: both
    // ends stay and U+2026 takes the place of what was dropped.
    const QString longText = QStringLiteral("开头") + QString(200, QLatin1Char('x')) + QStringLiteral("结尾");
    g_srtEntries = {entrySeconds(0.0, 10.0, longText)};
    openAndPlay();
    fake()->advanceTo(2000);
    const QString shown = child<QLabel>(m_panel.get(), "label_Srt")->text();
    QVERIFY(shown.startsWith(QStringLiteral("开头")));
    QVERIFY(shown.endsWith(QStringLiteral("结尾")));
    QVERIFY(shown.contains(QChar(0x2026)));

    m_panel->slot_clickPlaySwitchButton();  // pause
    QSignalSpy state(g_signalProxy, &SignalProxy::signal_noticePlayState);
    // The fake reports a new position although the media is paused. The time label must stay at
    // the two seconds shown before the pause.
    fake()->advanceTo(5000);
    QCOMPARE(state.size(), 0);
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Time1")->text(), QStringLiteral("00:00:02,000"));

    emit g_signalProxy->signal_SpinposChanged(7.0);
    QCOMPARE(state.size(), 1);
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Time1")->text(), QStringLiteral("00:00:07,000"));
    // 7.0 s are 7000 ms, at 100 ms a step.
    QCOMPARE(child<MySlider>(m_panel.get(), "horizontalSlider")->value(), 70);
}

// The label has room for two lines. A third is joined to the second with a space, and a line that
// is too wide is shortened on its own, leaving the other line whole. A carriage return left over
// from CRLF would fail the check on how the line ends.
void TestPlayer::linesUnderVideoShownWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");  // "…" in a line: elided between its two ends
    const QString wide = QStringLiteral("开头") + QString(200, QLatin1Char('x')) + QStringLiteral("结尾");
    QTest::addRow("one line") << QStringLiteral("第一句") << QStringList{"第一句"};
    QTest::addRow("two lines") << QStringLiteral("第一行字幕\nsecond line") << QStringList{"第一行字幕", "second line"};
    QTest::addRow("CRLF between") << QStringLiteral("上\r\n下") << QStringList{"上", "下"};
    QTest::addRow("second line too wide") << QStringLiteral("上一行\n") + wide << QStringList{"上一行", "开头…结尾"};
    QTest::addRow("three lines") << QStringLiteral("一\n二\n三") << QStringList{"一", "二 三"};
}

// Both lines of a two-line subtitle show under the video, neither cut.
void TestPlayer::linesUnderVideoShownWhole()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    g_srtEntries = {entrySeconds(1.0, 3.0, text)};
    // Shown for real, because the label's font, room and position are measured below and these are
    // settled by the layout of a shown window.
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    openAndPlay();
    fake()->advanceTo(2000);

    auto *label = child<QLabel>(m_panel.get(), "label_Srt");
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), shown.size());
    const QFontMetrics metrics(label->font());
    const QRect room = label->contentsRect();
    for (int i = 0; i < lines.size(); ++i) {
        // "开头…结尾" splits into two ends that are checked separately. Text without the mark gives a
        // single piece, so it must both start and end the line, and the ellipsis check below then
        // demands that there is none.
        const QStringList ends = shown.at(i).split(QChar(0x2026));
        QVERIFY2(lines.at(i).startsWith(ends.first()) && lines.at(i).endsWith(ends.last()), qPrintable(lines.at(i)));
        QCOMPARE(lines.at(i).contains(QChar(0x2026)), ends.size() == 2);
        QVERIFY2(metrics.horizontalAdvance(lines.at(i)) <= room.width(), qPrintable(lines.at(i)));
    }
    // Measures the lines together in the label's own room. The loop above covers the width, this
    // covers the height, so a second line cut off at the bottom is caught.
    QVERIFY2(metrics.boundingRect(room, Qt::AlignCenter, label->text()).height() <= room.height(),
             qPrintable(QString::number(room.height())));
    QVERIFY(label->geometry().bottom() < child<QWidget>(m_panel.get(), "toolButton_PlaySwitch")->geometry().top());
}

// "loads" is false when the same media is already open, playing or paused: loading it again would
// throw the user back to the start.
void TestPlayer::jobMediaShowsFirstFrame_data()
{
    QTest::addColumn<int>("before");  // 0 chosen, 1 playing, 2 paused, 3 other media playing, 4 none
    QTest::addColumn<bool>("loads");
    QTest::addRow("media chosen") << 0 << true;
    QTest::addRow("media playing") << 1 << false;
    QTest::addRow("media paused") << 2 << false;
    QTest::addRow("other media playing") << 3 << true;
    QTest::addRow("nothing open") << 4 << true;
}

// After a job the player shows the media's first frame and its duration,
// paused; one press plays from there. Media already playing goes on.
void TestPlayer::jobMediaShowsFirstFrame()
{
    QFETCH(int, before);
    QFETCH(bool, loads);
    const QString media = QStringLiteral("/media/talk.mp4");
    fake()->setDuration(61234);
    if (before == 0)
        emit g_signalProxy->signal_SelectMediafile(media);
    else if (before == 1 || before == 2)
        openAndPlay(media);
    else if (before == 3)
        openAndPlay(QStringLiteral("/media/other.mp4"));
    if (before == 2)
        m_panel->slot_clickPlaySwitchButton();
    // Other media is moved to 3 s so that the zero time expected below proves the old position was
    // replaced. With nothing open there is no position to report.
    if (before != 4)
        fake()->advanceTo(before == 0 ? 0 : 3000);
    // Set directly and not through the hub, since signal_SelectMediafile would itself take the
    // media and hide what signal_showJobMedia does.
    g_mediaPath = media;

    emit g_signalProxy->signal_showJobMedia(media);

    auto *time1 = child<QLabel>(m_panel.get(), "label_Time1");
    auto *time2 = child<QLabel>(m_panel.get(), "label_Time2");
    auto *playButton = child<QToolButton>(m_panel.get(), "toolButton_PlaySwitch");
    // The fake records loading apart from playing, so this tells a media prepared on its first
    // frame from one that was started.
    QCOMPARE(fake()->loadedPaths, loads ? QStringList{media} : QStringList());
    QVERIFY(!m_panel->playerWindow()->isHidden());
    QCOMPARE(m_panel->mediaFile(), media);
    QVERIFY(isMediaOpened());
    if (!loads) {
        // Media that was already open keeps its state: a job must neither pause what plays nor
        // start what is paused.
        QCOMPARE(fake()->state(), before == 1 ? FakeMediaPlayer::State::Playing : FakeMediaPlayer::State::Paused);
        return;
    }
    QCOMPARE(fake()->state(), FakeMediaPlayer::State::Paused);
    QVERIFY(isPlayPaused());
    QCOMPARE(time1->text(), QStringLiteral("00:00:00,000"));
    QCOMPARE(time2->text(), QStringLiteral("00:01:01,234"));
    QCOMPARE(child<MySlider>(m_panel.get(), "horizontalSlider")->maximum(), 612);
    QVERIFY(playButton->styleSheet().contains(QStringLiteral("play_normal")));

    // The count must stay the same after the press: loaded media is resumed, not opened a second
    // time from its path.
    const int playsBefore = fake()->playedPaths.size();
    QTest::mouseClick(playButton, Qt::LeftButton);
    QCOMPARE(fake()->state(), FakeMediaPlayer::State::Playing);
    QCOMPARE(fake()->playedPaths.size(), playsBefore);
    QVERIFY(playButton->styleSheet().contains(QStringLiteral("pause_normal")));
    // Position updates are dropped while paused, so this also shows that the press has lifted the
    // pause for the labels.
    fake()->advanceTo(2500);
    QCOMPARE(time1->text(), QStringLiteral("00:00:02,500"));
}

// Seconds become whole milliseconds by cutting off, not rounding: 12.3456 s seeks to 12345 and
// 0.0009 s to 0.
void TestPlayer::seekRequests_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("ms");
    QTest::addRow("table click while paused") << PlayMode::RowSeek << 12.3456 << qint64(12345);
    QTest::addRow("ruler while paused") << PlayMode::RulerSeek << 0.0009 << qint64(0);
    QTest::addRow("ruler at a whole time") << PlayMode::RulerSeek << 61.5 << qint64(61500);
}

void TestPlayer::seekRequests()
{
    QFETCH(int, mode);
    QFETCH(double, seconds);
    QFETCH(qint64, ms);
    g_srtEntries = {entrySeconds(12.0, 13.0, QStringLiteral("a"))};
    openAndPlay();
    m_panel->slot_clickPlaySwitchButton();  // pause
    // Set after the presses, because starting playback puts the mode to Playing.
    setPlayMode(mode);
    QSignalSpy state(g_signalProxy, &SignalProxy::signal_noticePlayState);
    emit g_signalProxy->signal_SpinposChanged(seconds);
    // The whole list is compared, so a second seek for the same request would fail as well.
    QCOMPARE(fake()->seeks, QList<qint64>{ms});
    QCOMPARE(playMode(), mode);  // the waveform keeps ignoring notices while it is RulerSeek
    QCOMPARE(state.size(), 1);
    // At zoom 1 a position is seconds times 100, so 12345 ms gives 1234.5. It follows from the cut
    // milliseconds, not from the seconds asked for.
    QCOMPARE(state.at(0).at(1).toDouble(), ms / 1000.0 * 100);
    // The single entry runs from 12 to 13 s. 12.345 s falls inside it; 0 and 61.5 s do not and
    // give -1.
    QCOMPARE(state.at(0).at(0).toInt(), ms == 12345 ? 0 : -1);
}

// A click seeks once the media has been opened by a press. With media merely chosen the slider
// moves but the player gets no request.
void TestPlayer::sliderClickOnPanel_data()
{
    QTest::addColumn<int>("state");  // 0 chosen, 1 playing, 2 paused
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("seeks");
    QTest::addRow("chosen: no seek") << 0 << PlayMode::SliderSeek << false;
    QTest::addRow("playing: seek, mode kept") << 1 << PlayMode::Playing << true;
    QTest::addRow("paused: seek, mode 1") << 2 << PlayMode::SliderSeek << true;
}

void TestPlayer::sliderClickOnPanel()
{
    QFETCH(int, state);
    QFETCH(int, mode);
    QFETCH(bool, seeks);
    emit g_signalProxy->signal_SelectMediafile(QStringLiteral("/m/a.mp4"));
    // The state number doubles as the number of presses: none leaves the media chosen, one plays
    // it, two pause it.
    for (int i = 0; i < state; ++i)
        m_panel->slot_clickPlaySwitchButton();
    // The opened cases both start from Playing, so SliderSeek in the paused row can come from the
    // click alone.
    setPlayMode(state == 0 ? PlayMode::SliderSeek : PlayMode::Playing);
    auto *slider = child<MySlider>(m_panel.get(), "horizontalSlider");
    // A slider clamps values to its range, so 250 needs a maximum of at least that much.
    slider->setRange(0, 600);
    // Emitted directly, leaving out the mapping from mouse to value, which sliderClickValue()
    // covers.
    emit slider->signal_click(250);
    QCOMPARE(slider->value(), 250);
    QCOMPARE(playMode(), mode);
    // 250 steps of 100 ms are 25000 ms.
    QCOMPARE(fake()->seeks, seeks ? QList<qint64>{25000} : QList<qint64>{});
}

// The value is x / width * maximum, cut off: 101 / 400 * 100 = 25.25 gives 25, and the last pixel,
// 399, gives 99.75 and so 99. A click on the present value emits nothing.
void TestPlayer::sliderClickValue_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("before");
    QTest::addColumn<QList<int>>("emitted");
    QTest::addRow("left at 101 of 400") << int(Qt::LeftButton) << 101 << 0 << QList<int>{25};
    QTest::addRow("right click") << int(Qt::RightButton) << 101 << 0 << QList<int>{};
    QTest::addRow("already there") << int(Qt::LeftButton) << 101 << 25 << QList<int>{};
    QTest::addRow("right end") << int(Qt::LeftButton) << 399 << 0 << QList<int>{99};
}

void TestPlayer::sliderClickValue()
{
    QFETCH(int, button);
    QFETCH(int, x);
    QFETCH(int, before);
    QFETCH(QList<int>, emitted);
    MySlider slider;
    QCOMPARE(slider.orientation(), Qt::Horizontal);
    QCOMPARE(slider.maximum(), 100);
    // A plain QSlider answers a click on its groove by moving one page. With a page of zero, that
    // cannot disturb the value under test.
    slider.setPageStep(0);
    // The expected values are worked out for a width of exactly 400.
    slider.setFixedSize(400, 32);
    slider.setValue(before);
    QSignalSpy spy(&slider, &MySlider::signal_click);
    press(&slider, Qt::MouseButton(button), QPoint(x, 16));
    QList<int> got;
    for (const QList<QVariant> &args : qAsConst(spy))
        got << args.at(0).toInt();
    QCOMPARE(got, emitted);
}

// The slider value is the rounded percentage of the total: 30 of 120 is 25, and 119.99 of 120 is
// 99.99, which becomes 100. A total of zero must give 0 instead of a division by zero.
void TestPlayer::pausePosition_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("time1");
    QTest::addRow("quarter") << 30.0 << 120.0 << 25 << "00:00:30,000";
    QTest::addRow("rounds up near the end") << 119.99 << 120.0 << 100 << "00:01:59,990";
    QTest::addRow("zero total") << 5.0 << 0.0 << 0 << "00:00:05,000";
}

void TestPlayer::pausePosition()
{
    QFETCH(double, t);
    QFETCH(double, total);
    QFETCH(int, value);
    QFETCH(QString, time1);
    emit g_signalProxy->signal_NoticePausePos(t, total);
    QCOMPARE(child<MySlider>(m_panel.get(), "horizontalSlider")->value(), value);
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Time1")->text(), time1);
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Time2")->text(), secondsToString(total));
}

// Levels do not follow x in a straight line: 16 gives 64 and 32 gives 128, but 5 gives 25. The
// picture name follows the level.
void TestPlayer::volumeDrag_data()
{
    QTest::addColumn<bool>("mutedBefore");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("image");
    QTest::addRow("left edge silent") << false << 0 << 0 << "volume_0";
    QTest::addRow("first step") << false << 5 << 25 << "volume_1";
    QTest::addRow("middle") << false << 16 << 64 << "volume_3";
    QTest::addRow("right edge, muted first") << true << 32 << 128 << "volume_5";
    QTest::addRow("past the edge keeps the level") << false << 40 << 64 << "volume_3";
}

// A drag on the volume button has to change three things together: the global level, the button's
// picture and the player's volume. It also has to lift a mute that was set before.
void TestPlayer::volumeDrag()
{
    QFETCH(bool, mutedBefore);
    QFETCH(int, x);
    QFETCH(int, level);
    QFETCH(QString, image);
    // init() does not reset the level, so this states that a new panel starts at 64 even after a
    // row that left it at 0 or 128.
    QCOMPARE(g_volumeLevel, 64);
    openAndPlay();
    if (mutedBefore)
        m_panel->slot_clickMuteSwitchButton();
    auto *button = child<CustomToolButton>(m_panel.get(), "toolButton_Volume");
    // The move counts as a drag because a left press comes before it, and the release ends it. The
    // starting point has no part in the result, which depends on the x of the move.
    press(button, Qt::LeftButton, QPoint(10, 10));
    move(button, QPoint(x, 10));
    release(button, QPoint(x, 10));
    QCOMPARE(g_volumeLevel, level);
    QVERIFY(button->styleSheet().contains(image));
    // Unlike the level, the player's volume is linear in x: 16 gives 1.0 and 5 gives 0.3125.
    QCOMPARE(fake()->volume(), 2.0 * x / 32.0);
    QVERIFY(!m_panel->isMuted());
    QVERIFY(!fake()->isMute());
}

void TestPlayer::muteToggle()
{
    auto *mute = child<QToolButton>(m_panel.get(), "toolButton_MuteSwitch");
    mute->click();
    QVERIFY(fake()->isMute());
    // "unmute_normal" contains "mute_normal", so this check alone would pass with either picture.
    // The next one, which rules out "unmute", decides it.
    QVERIFY(mute->styleSheet().contains(QLatin1String("mute_normal")));
    QVERIFY(!mute->styleSheet().contains(QLatin1String("unmute")));
    mute->click();
    QVERIFY(!fake()->isMute());
    QVERIFY(mute->styleSheet().contains(QLatin1String("unmute_normal")));
}

// Whole speeds are written with an X, as in 2X; the others show the bare number.
void TestPlayer::speedChoices_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("text");
    QTest::addRow("label_1") << "label_1" << 2.0 << "2X";
    QTest::addRow("label_2") << "label_2" << 1.75 << "1.75";
    QTest::addRow("label_5") << "label_5" << 1.0 << "1X";
    QTest::addRow("label_6") << "label_6" << 0.75 << "0.75";
    QTest::addRow("label_7") << "label_7" << 0.5 << "0.5";
}

// Follows a choice from the popup to its effects: the label sends its speed over the hub, the
// popup closes, the button takes the text and the player takes the speed.
void TestPlayer::speedChoices()
{
    QFETCH(QString, label);
    QFETCH(double, speed);
    QFETCH(QString, text);
    SpeedTipWidget *tip = m_panel->speedTipWidget();
    child<QToolButton>(m_panel.get(), "toolButton_PlaySpeed")->click();
    QVERIFY(tip->isVisible());
    QSignalSpy chosen(g_signalProxy, &SignalProxy::signal_SpeedSelect);
    auto *item = tip->findChild<SpeedLabel *>(label);
    QVERIFY(item);
    // Both halves of a click are sent, so the test does not depend on which of them the label acts
    // on.
    press(item, Qt::LeftButton, QPoint(5, 5));
    release(item, QPoint(5, 5));
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toDouble(), speed);
    QVERIFY(!tip->isVisible());
    QCOMPARE(child<QToolButton>(m_panel.get(), "toolButton_PlaySpeed")->text(), text);
    QCOMPARE(fake()->speed(), speed);
}

void TestPlayer::speedPopupPlacementAndTimer()
{
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    SpeedTipWidget *tip = m_panel->speedTipWidget();
    QCOMPARE(tip->size(), QSize(100, 225));
    auto *button = child<QToolButton>(m_panel.get(), "toolButton_PlaySpeed");
    m_panel->slot_clickPlaySpeedButton();
    // pos() is relative to the button's parent, so mapping it through the panel takes the button
    // to sit directly on the panel.
    const QPoint p = m_panel->mapToGlobal(button->pos());
    // The popup is moved left by half its width of 100 and right by 16, and its lower edge meets
    // the top of the button. For a button at global (400, 500) that is (366, 275).
    QCOMPARE(tip->pos(), QPoint(p.x() - 50 + 16, p.y() - 225));
    QVERIFY(tip->isTimerActive());
    // Nothing touches the popup here, so its own timer has to hide it.
    QTRY_VERIFY_WITH_TIMEOUT(!tip->isVisible(), 3000);

    // The pointer on it keeps it up; leaving hides it at once.
    tip->show();
    QEvent enter(QEvent::Enter);
    // sendEvent() delivers at once, so the timer can be checked on the next line without running
    // the event loop.
    QApplication::sendEvent(tip, &enter);
    QVERIFY(!tip->isTimerActive());
    // Past the second after which it would hide: a check that nothing
    // happens has no signal to wait for.
    QTest::qWait(1300);
    QVERIFY(tip->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tip, &leave);
    QVERIFY(!tip->isVisible());
}

// At its end the media is loaded again and held at the start, so the next press resumes it and
// does not open it anew: the play count stays 1 and editing is not started again. Stopping is what
// finally closes it.
void TestPlayer::endOfMediaAllowsReplay()
{
    openAndPlay();
    fake()->advanceTo(3000);
    QSignalSpy edit(g_signalProxy, &SignalProxy::signal_StartEditSrt);
    // Set just before the end, so the 6 seconds expected below show that the length is read again
    // when the media returns to its start.
    fake()->setDuration(6000);
    fake()->finish();
    // The media stays open, paused at its start with its first frame and length.
    QVERIFY(isMediaOpened());
    QVERIFY(isPlayPaused());
    QCOMPARE(fake()->loadedPaths, QStringList{QStringLiteral("/media/talk.mp4")});
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Time1")->text(), QStringLiteral("00:00:00,000"));
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Time2")->text(), QStringLiteral("00:00:06,000"));
    QCOMPARE(child<MySlider>(m_panel.get(), "horizontalSlider")->value(), 0);
    QVERIFY(!m_panel->playerWindow()->isHidden());
    m_panel->slot_clickPlaySwitchButton();
    QVERIFY(fake()->isPlaying() && !fake()->isPaused());
    QVERIFY(!isPlayPaused());
    QCOMPARE(fake()->playedPaths.size(), 1);
    QCOMPARE(edit.size(), 0);
    QVERIFY(isMediaOpened());

    QSignalSpy stop(fake(), &MediaPlayer::stopped);
    emit g_signalProxy->signal_stopVideo();
    QCOMPARE(stop.size(), 1);
    QVERIFY(!isMediaOpened());
    emit g_signalProxy->signal_stopVideo();  // stopping a stopped player does nothing
    QCOMPARE(stop.size(), 1);
}

// After its end the media is held paused at the start, so a late report from the player must
// change neither the labels nor the slider, and must not reach the rest of the program as a play
// notice.
void TestPlayer::stoppedPlayerPositionIgnored()
{
    openAndPlay();
    fake()->setDuration(120000);
    fake()->advanceTo(3000);
    fake()->finish();
    // Created after finish(), so whatever the return to the start announces is not counted.
    QSignalSpy play(g_signalProxy, &SignalProxy::signal_noticePlayState);
    // A speed change after the end makes the player report its end position.
    emit g_signalProxy->signal_SpeedSelect(1.5);
    fake()->advanceTo(120000);
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Time1")->text(), QStringLiteral("00:00:00,000"));
    // Back at its start, the media shows its length.
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Time2")->text(), QStringLiteral("00:02:00,000"));
    QCOMPARE(child<MySlider>(m_panel.get(), "horizontalSlider")->value(), 0);
    QCOMPARE(play.size(), 0);
}

// The load signal carries no data: the media path, the stored position and the total are taken
// from globals, which therefore have to be set before it is sent.
void TestPlayer::loadProjectShowsStoredPosition()
{
    g_mediaPath = QStringLiteral("/m/lesson.mp4");
    g_currentProjectPath = QStringLiteral("/m/lesson.mp4.qvpro");
    g_projectSetting.CurrentPlayPos = 30.0;
    g_projectSetting.TotalTime = 120.0;
    // Milliseconds here and seconds in TotalTime: both say two minutes.
    fake()->setDuration(120000);
    QSignalSpy layer(g_signalProxy, &SignalProxy::signal_noticeShowLoadProjectLayer);
    QSignalSpy wave(g_signalProxy, &SignalProxy::signal_startLoadwavfile);
    emit g_signalProxy->signal_loadProject();

    QCOMPARE(fake()->playedPaths, QStringList{g_mediaPath});
    // Opening the media is part of loading a project and must not drop the path of the project
    // being loaded.
    QCOMPARE(g_currentProjectPath, QStringLiteral("/m/lesson.mp4.qvpro"));
    QCOMPARE(wave.size(), 1);
    QCOMPARE(g_mediaDuration, 120.0);
    QVERIFY(isMediaOpened());
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Time1")->text(), QStringLiteral("00:00:30,000"));
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Time2")->text(), QStringLiteral("00:02:00,000"));
    // The stored position is shown as a percentage: 30 of 120 s.
    QCOMPARE(child<MySlider>(m_panel.get(), "horizontalSlider")->value(), 25);
    QCOMPARE(layer.size(), 1);
    QCOMPARE(layer.at(0).at(0).toBool(), false);

    fake()->advanceTo(500);  // playback runs from the start: the next update wins
    QCOMPARE(child<QLabel>(m_panel.get(), "label_Time1")->text(), QStringLiteral("00:00:00,500"));
}

void TestPlayer::unplayableMediaKeepsPageUsable()
{
    openAndPlay(QStringLiteral("/m/broken.mkv"));
    QVERIFY(isMediaOpened());
    // Has to exist before fail(), so that the message goes to it and not to a real dialog that
    // would wait for a user.
    FakeDialogs dialogs;
    fake()->fail(QStringLiteral("format error"));
    // Waits with the event loop running, since the message need not appear within the call to
    // fail().
    QTRY_COMPARE(dialogs.questionTexts().size(), 1);
    QCOMPARE(dialogs.questionsSeen(), QStringList{QStringLiteral("提示|无法播放媒体文件：broken.mkv")});
    QVERIFY(!isMediaOpened());
    QVERIFY(!isPlayPaused());

    // A failure must leave nothing behind that blocks the next choice: other media can be taken
    // and played straight away.
    emit g_signalProxy->signal_SelectMediafile(QStringLiteral("/m/good.mp4"));
    m_panel->slot_clickPlaySwitchButton();
    QVERIFY(isMediaOpened());
    QCOMPARE(fake()->playedPaths.last(), QStringLiteral("/m/good.mp4"));
}

void TestPlayer::missingRendererIsReported()
{
    // The panel and its player are dropped before the second install, so that fake() afterwards
    // means the player of the window built here.
    m_panel.reset();
    FakeMediaPlayer::install(false);
    // The message comes from the PlayerWindow constructor, so the recorder must be in place before
    // the window.
    FakeDialogs dialogs;
    PlayerWindow window;
    QCOMPARE(dialogs.questionsSeen(), QStringList{QStringLiteral("QtAV error|Can not create video renderer")});
    QVERIFY(dialogs.asked.first().question.qtBox);
    window.play(QString());  // an empty path does nothing
    QVERIFY(fake()->playedPaths.isEmpty());
    window.stop();  // stopped already: nothing
    QCOMPARE(fake()->stops, 0);
    // Without a renderer the window stays usable: a path is still handed to the player.
    window.play(QStringLiteral("/m/a.wav"));
    QCOMPARE(fake()->playedPaths, QStringList{QStringLiteral("/m/a.wav")});
}

void TestPlayer::realPlayerSmoke()
{
    // The hub is shared by the whole program, so a panel left alive would answer the same signals
    // as the one built below.
    m_panel.reset();
    MediaPlayer::setFactory({});
    VideoWidget panel(nullptr);
    // Gives null if the window holds some other player type, which makes this a check that the
    // empty factory leads to the real one.
    auto *real = qobject_cast<QtMediaPlayer *>(panel.playerWindow()->player());
    QVERIFY(real);

    // A file that is not there: a message, not a crash.
    {
        // Scoped, so that its recorded message does not count for the second recorder further
        // down.
        FakeDialogs dialogs;
        emit g_signalProxy->signal_SelectMediafile(QStringLiteral("/nonexistent/gone.mp4"));
        panel.slot_clickPlaySwitchButton();
        QTRY_COMPARE(dialogs.questionTexts().size(), 1);
        QVERIFY(!isMediaOpened());
    }
    // Comes after the missing file case, which has to give its message with or without a backend.
    if (!real->isAvailable())
        SKIP_OR_FAIL("no Qt Multimedia backend here");

    QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("tone.wav"));
    QVERIFY(makeToneBurstMedia(media, 1));
    FakeDialogs dialogs;  // no audio device is fine: then it reports instead
    emit g_signalProxy->signal_SelectMediafile(media);
    panel.slot_clickPlaySwitchButton();
    // Either outcome ends the wait: playback has moved on, or a message says why it could not.
    QTRY_VERIFY_WITH_TIMEOUT(real->position() > 0 || !dialogs.questionTexts().isEmpty(), 10000);
    // Stops before the temporary folder goes out of scope and deletes the file being played.
    panel.slot_stopVideo();
    QVERIFY(!isMediaOpened());
}

void TestPlayer::showInFolderNeedsTheFile()
{
    QTemporaryDir dir;
    // The folder exists and the file does not, so finding the folder is not enough for success.
    QVERIFY(!showInFolder(dir.filePath(QStringLiteral("gone.mp4"))));
    QVERIFY(!showInFolder(QString()));
}

// Supplies main() with an application object. The .moc file is included below because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(TestPlayer)
#include "test_player.moc"
