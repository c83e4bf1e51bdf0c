/*
 * Runs one clip through login, import, alignment, playback and SRT export on a real MainWidget and
 * checks the outcome along the way. The setup step starts the local service and points the global
 * host and port at it, so it has to come before the login. From there the test acts mainly through
 * signals on g_signalProxy and reads results from shared globals such as g_srtEntries and
 * g_taskRunning as well as from the widgets. The stages build on one another.
 */
#include "accountrequests.h"
#include "appstate.h"
#include "fakemediaplayer.h"
#include "audiowavewidget.h"
#include "guitestsupport.h"
#include "maincontentwidget.h"
#include "mainwidget.h"
#include "platformpaths.h"
#include "playerwindow.h"
#include "qlightboxwidget.h"
#include "recognitionjob.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "srtprogresswidget.h"
#include "standinprocess.h"
#include "subtitleformats.h"
#include "testenv.h"
#include "videowidget.h"

#include <QLabel>
#include <QProcess>
#include <QToolButton>
#include <QtTest>

// Media and script in, aligned lines out: the editing page against the
// stand-in service over loopback, with real ffmpeg.
class TestMainRoad final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void alignScriptToMedia();

private:
    // A member rather than a local, so that the object lasts from initTestCase through the test
    // that uses its host and port.
    StandinProcess m_standin;
    QTemporaryDir m_dir;
};

void TestMainRoad::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    FakeMediaPlayer::install();
    // The account added here is the one alignScriptToMedia logs in with, so the two have to change
    // together.
    QVERIFY2(m_standin.start({"--add-user", "alice:secret:36000"}), qPrintable(m_standin.errorString()));
    g_serviceHost = m_standin.host();
    g_servicePort = m_standin.servicePort();
}

void TestMainRoad::alignScriptToMedia()
{
    // Three 1 s tone bursts, each followed by 1 s of silence, as MP3.
    const QString media = m_dir.filePath("talk.mp3");
    QProcess ffmpeg;
    // The factor lt(mod(t,2),1) is 1 in the first second of a two-second period and 0 in the next:
    // t=2.5 gives 0.5 and sounds, t=3.2 gives 1.2 and is silent. The backslashes keep the filter
    // parser from taking the commas as separators.
    ffmpeg.start(ffmpegProgram(), {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                   "aevalsrc=0.6*sin(2*PI*440*t)*lt(mod(t\\,2)\\,1):d=6:s=44100", media});
    QVERIFY(ffmpeg.waitForFinished(30000));
    QCOMPARE(ffmpeg.exitCode(), 0);
    const QString script = m_dir.filePath("talk.txt");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The last line ends in CRLF too, yet just three entries are expected below, with no carriage
    // return left in their text.
    file.write("first line\r\nsecond line\r\nthird line\r\n");
    file.close();

    QString session;
    QCOMPARE(userLogin("alice", "secret", session), 0);
    UserSession::instance().setSession(session);
    UserSession::instance().setLogin(true);
    g_userName = "alice";

    MainWidget page(nullptr);
    page.show();
    emit g_signalProxy->signal_SelectMediafile(media);
    QCOMPARE(g_mediaPath, media);
    emit g_signalProxy->signal_SelectTxtfile(script);
    QCOMPARE(g_srtEntries.size(), 3);
    // Connected after the import, so the list holds just the signals sent from the alignment on,
    // in order of arrival.
    QStringList hub;
    connect(g_signalProxy, &SignalProxy::signal_srtListReplaced, &page, [&]() { hub << "table"; });
    connect(g_signalProxy, &SignalProxy::signal_startLoadwavfile, &page, [&]() { hub << "wave"; });

    emit g_signalProxy->signal_NoticeAutoalignment();
    // Must already hold when emit returns; otherwise the wait below could succeed before the job
    // had begun.
    QVERIFY(g_taskRunning);
    QTRY_VERIFY_WITH_TIMEOUT(!g_taskRunning, 60000);
    QVERIFY2(page.lightBoxCloseButton()->isHidden(), qPrintable(page.progressWidget()->tipText()));
    QCOMPARE(hub, QStringList({"table", "wave"}));
    QVERIFY(!page.lightBox()->isVisible());
    QCOMPARE(page.progressWidget()->progressValue(), 100);
    QVERIFY(QFile::exists(g_wavPath));

    // The player shows the media's first frame and duration at once, paused;
    // ▶ plays on from there.
    FakeMediaPlayer *player = FakeMediaPlayer::last();
    VideoWidget *video = page.contentWidget()->videoWidget();
    QCOMPARE(player->loadedPaths, QStringList{media});
    QCOMPARE(player->state(), FakeMediaPlayer::State::Paused);
    QVERIFY(video->playerWindow()->isVisible());
    QCOMPARE(video->findChild<QLabel *>(QStringLiteral("label_Time2"))->text(), QStringLiteral("00:01:00,000"));
    QTest::mouseClick(video->findChild<QToolButton *>(QStringLiteral("toolButton_PlaySwitch")), Qt::LeftButton);
    QCOMPARE(player->state(), FakeMediaPlayer::State::Playing);
    QVERIFY(player->playedPaths.isEmpty());
    player->advanceTo(1500);
    QCOMPARE(video->findChild<QLabel *>(QStringLiteral("label_Time1"))->text(), QStringLiteral("00:00:01,500"));

    QCOMPARE(g_srtEntries.size(), 3);
    const QList<QByteArray> texts{"first line", "second line", "third line"};
    double previousEnd = 0;
    // Burst i sounds from 2i to 2i+1 seconds, and the second check asks for an overlap with it,
    // not for exact edges: for i=1 a line from 1.8 to 3.4 passes, since 1.8 < 3 and 3.4 > 2. The
    // first check keeps the lines in order; touching the previous end is allowed.
    for (int i = 0; i < 3; ++i) {
        const SrtEntry &e = g_srtEntries.at(i);
        QCOMPARE(e.text, texts.at(i));
        const double start = timeToSeconds(e.start);
        const double end = timeToSeconds(e.end);
        QVERIFY2(start >= previousEnd && end > start, qPrintable(timeToString(e.start) + " " + timeToString(e.end)));
        // Each line sits on its own tone burst.
        QVERIFY2(start < 2.0 * i + 1.0 && end > 2.0 * i, qPrintable(QString::number(i)));
        previousEnd = end;
    }
    // The reloaded waveform shows the new lines' blocks at once.
    QCOMPARE(page.contentWidget()->audioWaveWidget()->timeBlocks().size(), 3);
    // A further redraw has to replace the blocks, not add three more.
    emit g_signalProxy->signal_drawTimeblock();
    QCOMPARE(page.contentWidget()->audioWaveWidget()->timeBlocks().size(), 3);

    const QString srt = m_dir.filePath("talk.srt");
    QVERIFY(exportSrtFile(g_srtEntries, srt, "UTF-8"));
    QFile out(srt);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray written = out.readAll();
    QCOMPARE(written.count("-->"), 3);
    for (const QByteArray &text : texts)
        QVERIFY(written.contains(text));
}

QTEST_MAIN(TestMainRoad)
#include "test_mainroad.moc"
