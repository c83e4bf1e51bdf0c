#include "appstate.h"
#include "cotentwidget.h"
#include "customprogressindicator.h"
#include "fakedialogs.h"
#include "fakemediaplayer.h"
#include "fileselectwidget.h"
#include "guitestsupport.h"
#include "maincontentwidget.h"
#include "mainwidget.h"
#include "projectcontentwidget.h"
#include "qlightboxwidget.h"
#include "recognitionjob.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "srtlistwidget.h"
#include "srtprogresswidget.h"
#include "standinlogin.h"
#include "standinprocess.h"
#include "testenv.h"
#include "testmedia.h"
#include "videoonlywidget.h"
#include "videosrtwidget.h"
#include "videowidget.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

// A job started from the start page on media the program cannot read, run
// against the stand-in service with real ffmpeg: the overlay says why and
// stops where it stopped, and the editor keeps the document it showed before.
class TestFailedJob final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void failedJobKeepsEarlierDocument_data();
    void failedJobKeepsEarlierDocument();

private:
    MainWidget *editor() const { return m_window->mainWidget(); }
    QTableWidget *table() const
    {
        return editor()->contentWidget()->srtListWidget()->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void openEarlierDocument();
    void startJobFromStartPage(const QString &media, const QString &script);

    StandinProcess m_standin;
    QTemporaryDir m_dir;
    CotentWidget *m_window = nullptr;
};

void TestFailedJob::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    FakeMediaPlayer::install();
    QVERIFY2(m_standin.start({"--add-user", "alice:secret:36000"}), qPrintable(m_standin.errorString()));
    QCOMPARE(logInToStandin(m_standin, QStringLiteral("alice"), QStringLiteral("secret")), 0);

    QVERIFY(makeToneBurstMedia(path("earlier.wav"), 3));
    QFile srt(path("earlier.srt"));
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\r\n00:00:00,000 --> 00:00:01,000\r\nearlier one\r\n\r\n"
              "2\r\n00:00:01,500 --> 00:00:02,500\r\nearlier two\r\n\r\n");
    srt.close();
    QFile script(path("new.txt"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("new line one\r\nnew line two\r\nnew line three\r\n");
    script.close();
    QFile garbage(path("unreadable.mp4"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    QFile empty(path("empty.wav"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
}

void TestFailedJob::cleanup()
{
    delete m_window;
    m_window = nullptr;
    g_taskRunning = false;
    setMediaOpened(false);
}

// Media playing, a subtitle file opened and its first line edited by typing.
void TestFailedJob::openEarlierDocument()
{
    emit g_signalProxy->signal_SelectMediafile(path("earlier.wav"));
    editor()->contentWidget()->videoWidget()->slot_clickPlaySwitchButton();
    emit g_signalProxy->signal_SelectTxtfile(path("earlier.srt"));
    QVERIFY(isMediaOpened());
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTableWidget *cells = table();
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cells->visualItemRect(cells->item(0, 3)).center());
    QTest::keyClick(cells, Qt::Key_F2);
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(edit);
    QTest::keyClicks(edit, "edited one");
    QTest::keyClick(edit, Qt::Key_Return);
    // The delegate commits on Return through a queued call.
    QTRY_COMPARE(g_srtEntries.at(0).text, QByteArray("edited one"));
}

void TestFailedJob::startJobFromStartPage(const QString &media, const QString &script)
{
    emit g_signalProxy->signal_clickTab(PageStart, 0);
    auto *panel = m_window->findChild<ProjectContentWidget *>();
    panel->slot_SwitchSrtPage(script.isEmpty() ? 2 : 1);
    QWidget *page = script.isEmpty() ? static_cast<QWidget *>(m_window->findChild<VideoOnlyWidget *>())
                                     : static_cast<QWidget *>(m_window->findChild<VideoSrtWidget *>());
    QVERIFY(page);
    // The file dialogs answer media, then script, from the test's queue.
    page->findChild<FileSelectWidget *>(QStringLiteral("widget_VideoSelect"))->slot_OpenFileDialog();
    QCOMPARE(page->findChild<FileSelectWidget *>(QStringLiteral("widget_VideoSelect"))->filePath(), media);
    if (!script.isEmpty())
        page->findChild<FileSelectWidget *>(QStringLiteral("widget_TxtSelect"))->slot_OpenFileDialog();
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("pushButton_Start")), Qt::LeftButton);
}

void TestFailedJob::failedJobKeepsEarlierDocument_data()
{
    QTest::addColumn<QString>("media");
    QTest::addColumn<bool>("withScript");
    QTest::addRow("unreadable media, script") << QStringLiteral("unreadable.mp4") << true;
    QTest::addRow("unreadable media, recognition") << QStringLiteral("unreadable.mp4") << false;
    QTest::addRow("0-byte WAV, script") << QStringLiteral("empty.wav") << true;
    QTest::addRow("0-byte WAV, recognition") << QStringLiteral("empty.wav") << false;
}

void TestFailedJob::failedJobKeepsEarlierDocument()
{
    QFETCH(QString, media);
    QFETCH(bool, withScript);
    m_window = new CotentWidget(nullptr);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    openEarlierDocument();
    const SrtEntryList earlier = g_srtEntries;
    const QString earlierText = g_textPath;
    QVERIFY(isSrtListChangedSinceSaved());

    SrtProgressWidget *progress = editor()->progressWidget();
    auto *bar = progress->findChild<QProgressBar *>();
    auto *indicator = progress->findChild<CustomProgressIndicator *>();
    int lastReported = -1;
    connect(g_signalProxy, &SignalProxy::signal_noticeGenerateSrtError, progress,
            [&] { lastReported = bar->value(); });
    QSignalSpy failed(g_signalProxy, &SignalProxy::signal_noticeGenerateSrtError);
    // Questions (the lines there are replaced) are answered "确认".
    FakeDialogs dialogs({path(media), path("new.txt")});
    startJobFromStartPage(path(media), withScript ? path("new.txt") : QString());
    QVERIFY(g_taskRunning);
    QVERIFY(indicator->isAnimated());
    QVERIFY(failed.wait(60000));

    QCOMPARE(progress->tipText(), QStringLiteral("文件打开错误"));
    QVERIFY(!editor()->lightBoxCloseButton()->isHidden());
    QVERIFY(!indicator->isAnimated());
    QVERIFY2(bar->value() < 100, qPrintable(QString::number(bar->value())));
    QTest::qWait(300);  // nothing fills the bar afterwards
    QCOMPARE(bar->value(), lastReported);

    QTest::mouseClick(editor()->lightBoxCloseButton(), Qt::LeftButton);
    QVERIFY(!g_taskRunning);
    QVERIFY(!editor()->lightBox()->isVisible());
    // The earlier document, whole: its media, its lines with their edit,
    // still unsaved.
    QCOMPARE(g_mediaPath, path("earlier.wav"));
    QCOMPARE(editor()->contentWidget()->videoWidget()->mediaFile(), path("earlier.wav"));
    QCOMPARE(g_textPath, earlierText);
    QCOMPARE(g_srtEntries.size(), earlier.size());
    QCOMPARE(g_srtEntries.at(0).text, QByteArray("edited one"));
    QCOMPARE(timeToString(g_srtEntries.at(1).start), QStringLiteral("00:00:01,500"));
    QCOMPARE(table()->rowCount(), earlier.size());
    QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("edited one"));
    QVERIFY(isSrtListChangedSinceSaved());
}

QTEST_MAIN(TestFailedJob)
#include "test_failedjob.moc"
