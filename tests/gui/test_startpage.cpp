/*
 * Drives SubtitleProjectPage through the signals of g_signalProxy and checks how it starts jobs,
 * opens projects, clears the current state and shows its popups. A test typically sets the g_
 * variables, builds a page, attaches spies, emits one request and compares the variables and
 * signals afterwards. FakeDialogs records the questions asked, so a refusal can be checked by its
 * text. The handlers run inside the emit, which is why most checks follow it directly; waits
 * appear where a timer or a process is involved.
 */
#include "appstate.h"
#include "audioscene.h"
#include "audiowavewidget.h"
#include "fakedialogs.h"
#include "guitestsupport.h"
#include "maincontentwidget.h"
#include "mainwidget.h"
#include "moreoperate.h"
#include "qlightboxwidget.h"
#include "settings.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "subtitledocument.h"
#include "subtitleprojectpage.h"
#include "systemtipwidget.h"
#include "testbytes.h"
#include "testenv.h"
#include "testmedia.h"
#include "waveloader.h"
#include "xmloperate.h"

#include <QCheckBox>
#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kTipKey = QStringLiteral("/BaseSet/ShowSystemTip");
const QString kTooLong = QStringLiteral("字幕文本中存在行内容过长，需作断行处理，然后重新开始！");
const QString kInvalidProject = QStringLiteral("工程文件无效！");

// Builds a project with two lines, with all paths derived from media. For i = 1 the line runs from
// 00:00:01,000 to 00:00:01,500 and reads "第2行". The seconds are a "0" followed by i, so the
// pattern holds for up to ten lines. The times and zoom are not zero, so a test can see whether
// they were taken over or reset.
_ProjectSetting sampleProject(const QString &media)
{
    _ProjectSetting p;
    p.MultimediaFile = media;
    p.WavFilePath = media + QStringLiteral(".wav");
    p.ExportSrtFilePath = media + QStringLiteral(".srt");
    p.TotalTime = 12.5;
    p.TimeScaleValue = 2.0;
    p.CurrentPlayPos = 3.0;
    for (int i = 0; i < 2; ++i) {
        SubtitleLine line;
        line.begintime = QStringLiteral("00:00:0%1,000").arg(i);
        line.endtime = QStringLiteral("00:00:0%1,500").arg(i);
        line.text = QStringLiteral("第%1行").arg(i + 1);
        line.tagcolor = QColor(102, 102, 102);
        p.SrtListData.append(line);
    }
    return p;
}

} // namespace

class TestStartPage final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void systemTipFollowsSetting_data();
    void systemTipFollowsSetting();
    void tipCheckboxWritesSetting();
    void alignmentRequest_data();
    void alignmentRequest();
    void unreadableProjectIsRefused_data();
    void unreadableProjectIsRefused();
    void newProjectClearsCurrentState();
    void newProjectDropsWaveLoad();
    void flowsRefusedWhileJobRuns();
    void morePopupPlacedUnderButton();

private:
    // Shared by all tests of the run and removed with this object, so files written by one data
    // row are still there for the next; names built from the data tag keep them apart.
    QTemporaryDir m_dir;
};

void TestStartPage::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    QVERIFY(m_dir.isValid());
    // The update check goes to a port nobody listens on.
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The probe closes when this function returns, which
    // leaves the number without a listener.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    g_updateHost = QStringLiteral("127.0.0.1");
    g_updatePort = probe.serverPort();
}

void TestStartPage::init()
{
    // "0" keeps the system tip from popping up over the pages the other tests build.
    setConfigValue(kTipKey, QStringLiteral("0"));
    g_taskRunning = false;
    g_scriptLineTooLong = false;
    g_isAutoLogin = false;
}

// A missing value counts as on and is written back as "1". "01" also shows the tip but stays as
// stored, so the page does not tidy up existing values; "2" and "abc" count as off.
void TestStartPage::systemTipFollowsSetting_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("storedAfter");
    QTest::addRow("missing") << "" << true << "1";
    QTest::addRow("1") << "1" << true << "1";
    QTest::addRow("01") << "01" << true << "01";
    QTest::addRow("0") << "0" << false << "0";
    QTest::addRow("2") << "2" << false << "2";
    QTest::addRow("text") << "abc" << false << "abc";
}

void TestStartPage::systemTipFollowsSetting()
{
    QFETCH(QString, stored);
    QFETCH(bool, shown);
    setConfigValue(kTipKey, stored);
    SubtitleProjectPage page(nullptr);
    // The default is written while the page is being built, before any event is processed.
    QTEST(getConfigValue(kTipKey), "storedAfter");
    QVERIFY(!page.systemTip()->isVisible());
    // The tip comes up by a delayed call, so it must still be hidden above. The extra 250 ms leave
    // room for a late timer, and rows that expect no tip need the full wait as well.
    QTest::qWait(SubtitleProjectPage::kSystemTipDelayMs + 250);
    QCOMPARE(page.systemTip()->isVisible(), shown);
    page.systemTip()->close();
}

// The box says "no tip", so the stored value is the opposite of its state: ticked gives "0",
// unticked "1".
void TestStartPage::tipCheckboxWritesSetting()
{
    SystemTipWidget tip(nullptr);
    auto *box = tip.findChild<QCheckBox *>(QStringLiteral("checkBox_NoTip"));
    box->setChecked(true);
    QCOMPARE(getConfigValue(kTipKey), QStringLiteral("0"));
    box->setChecked(false);
    QCOMPARE(getConfigValue(kTipKey), QStringLiteral("1"));
}

// Blanks do not count towards the line length: "abcde fghij klmno pqrst uvwxy" has 29 characters
// but 25 without blanks and passes, while 26 letters in a row are refused. One such line is enough
// to refuse the whole script, even after a good one.
void TestStartPage::alignmentRequest_data()
{
    QTest::addColumn<QByteArray>("script");  // empty: no script file
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("started");  // the editing page started the job
    QTest::addRow("script") << QByteArray("第一行\n第二行\n") << false << 2 << true;
    QTest::addRow("25 characters without blanks")
        << QByteArray("abcde fghij klmno pqrst uvwxy\nok\n") << false << 2 << true;
    QTest::addRow("over-long line") << QByteArray("ok\nabcdefghijklmnopqrstuvwxyz\n") << true << 0 << true;
    QTest::addRow("no script") << QByteArray() << false << 0 << true;
    // A question declined on the editing page: the earlier (empty) document is back.
    QTest::addRow("script, job not started") << QByteArray("第一行\n第二行\n") << false << 0 << false;
    QTest::addRow("no script, job not started") << QByteArray() << false << 0 << false;
}

// Covers the three ends of a request: job started, script refused, and job not started. Just the
// first may replace the media path, the script path and the lines; the other two must bring back
// the earlier document.
void TestStartPage::alignmentRequest()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, refused);
    QFETCH(bool, started);
    QString scriptPath;
    if (!script.isEmpty()) {
        // The data tag makes the name unique per row, which the count of copies further down
        // relies on.
        scriptPath = m_dir.filePath(QStringLiteral("%1.txt").arg(QTest::currentDataTag()));
        QVERIFY(writeFileBytes(scriptPath, script));
    }
    const QString media = m_dir.filePath(QStringLiteral("talk.mp4"));
    g_mediaPath = QStringLiteral("/earlier.mp4");
    g_textPath.clear();
    g_srtEntries.clear();
    subtitleDocument().markSaved();  // nothing unsaved to ask about

    SubtitleProjectPage page(nullptr);
    QSignalSpy tab(g_signalProxy, &SignalProxy::signal_clickTab);
    QSignalSpy align(g_signalProxy, &SignalProxy::signal_NoticeAutoalignment);
    QSignalSpy recog(g_signalProxy, &SignalProxy::signal_NoticeVoiceRecognition);
    FakeDialogs dialogs;
    // The editing page (not built here) starts the job.
    const auto startJob = [started] { g_taskRunning = started; };
    connect(g_signalProxy, &SignalProxy::signal_NoticeAutoalignment, &page, startJob);
    connect(g_signalProxy, &SignalProxy::signal_NoticeVoiceRecognition, &page, startJob);
    emit g_signalProxy->signal_RequestAutoalignment(media, scriptPath);

    // A refused script leaves the earlier document; a script read as UTF-8
    // is sent as its local copy, and never becomes a write-back target.
    const bool kept = started && !refused;
    QCOMPARE(g_mediaPath, kept ? media : QStringLiteral("/earlier.mp4"));
    QCOMPARE(QFileInfo(g_textPath).fileName(),
             kept && !scriptPath.isEmpty() ? QFileInfo(scriptPath).fileName() : QString());
    // The copy lies two levels down, as job folder and file name inside g_tempWavFolder, so the
    // parent is taken twice.
    if (kept && !scriptPath.isEmpty())
        QCOMPARE(QFileInfo(QFileInfo(g_textPath).absolutePath()).absolutePath(),
                 QFileInfo(g_tempWavFolder).absoluteFilePath());
    // A refused or unstarted job leaves no copy of its script behind.
    if (!scriptPath.isEmpty()) {
        int copies = 0;
        // Looks through all job folders, since those of earlier rows may remain; their scripts
        // have other names and are not counted.
        for (const QFileInfo &job : QDir(g_tempWavFolder).entryInfoList({QStringLiteral("job-*")}, QDir::Dirs))
            copies += QFileInfo::exists(job.filePath() + QLatin1Char('/') + QFileInfo(scriptPath).fileName());
        QCOMPARE(copies, kept ? 1 : 0);
    }
    QVERIFY(g_writeBackTarget.path.isEmpty());
    QTEST(int(g_srtEntries.size()), "lines");
    // Must be false again even after a refusal, or the flag would carry over into the next
    // request.
    QVERIFY(!g_scriptLineTooLong);
    if (refused) {
        QCOMPARE(dialogs.questionTexts(), QStringList{kTooLong});
        QCOMPARE(dialogs.questionTitles(), QStringList{QStringLiteral("提示")});
        QCOMPARE(tab.count(), 0);
        // Counts cannot be negative, so a sum of 0 means that neither signal was sent.
        QCOMPARE(align.count() + recog.count(), 0);
        return;
    }
    QVERIFY(dialogs.questionTexts().isEmpty());
    QCOMPARE(tab.count(), 1);
    QCOMPARE(tab.first().at(0).toInt(), 2);
    // The script path alone picks the kind of job: with one, alignment is requested, without one,
    // recognition, and g_taskType is true for recognition.
    QCOMPARE(align.count(), scriptPath.isEmpty() ? 0 : 1);
    QCOMPARE(recog.count(), scriptPath.isEmpty() ? 1 : 0);
    QCOMPARE(g_taskType, scriptPath.isEmpty());
}

// "cut off" begins as proper XML and ends inside an element, so a reader that fails halfway must
// not leave its partial result behind.
void TestStartPage::unreadableProjectIsRefused_data()
{
    QTest::addColumn<QByteArray>("contents");  // empty: no file at all
    QTest::addRow("not xml") << QByteArray("this is no project\n");
    QTest::addRow("cut off") << QByteArray("<?xml version=\"1.0\"?>\n<ProjectSetting><MultimediaFile>x");
    QTest::addRow("missing file") << QByteArray();
}

// Opens a good project first, so that there is something to lose, then asks for a bad one and
// checks that paths, settings, lines and tab are as before.
void TestStartPage::unreadableProjectIsRefused()
{
    QFETCH(QByteArray, contents);
    const QString good = m_dir.filePath(QStringLiteral("good.qvpro"));
    const _ProjectSetting project = sampleProject(m_dir.filePath(QStringLiteral("a.mp4")));
    QVERIFY(XmlOperate().WriteProjectSetting(good, project));

    SubtitleProjectPage page(nullptr);
    QSignalSpy tab(g_signalProxy, &SignalProxy::signal_clickTab);
    QSignalSpy layer(g_signalProxy, &SignalProxy::signal_noticeShowLoadProjectLayer);
    QSignalSpy load(g_signalProxy, &SignalProxy::signal_loadProject);
    FakeDialogs dialogs;

    // A readable project opens: paths, zoom and lines taken over, one load after 10 ms.
    QVERIFY(XmlOperate().ReadProjectSetting(good, g_projectSetting));
    g_currentProjectPath = good;
    emit g_signalProxy->signal_OpenNewProject();
    QCOMPARE(tab.count(), 1);
    QCOMPARE(layer.count(), 1);
    QCOMPARE(layer.first().first().toBool(), true);
    QCOMPARE(g_mediaPath, project.MultimediaFile);
    QCOMPARE(g_wavPath, project.WavFilePath);
    QCOMPARE(g_exportSrtPath, project.ExportSrtFilePath);
    QCOMPARE(g_zoomFactor, 2.0);
    QCOMPARE(g_srtEntries.size(), 2);
    QTRY_COMPARE(load.count(), 1);
    // Waits well past the 10 ms so that a second load, if one were scheduled, would be counted.
    QTest::qWait(50);
    QCOMPARE(load.count(), 1);

    // The next one cannot be read: refused, and nothing of the first is lost.
    const QString bad = m_dir.filePath(QStringLiteral("bad-%1.qvpro").arg(QTest::currentDataTag()));
    if (!contents.isEmpty())
        QVERIFY(writeFileBytes(bad, contents));
    // Just the path changes here, while g_projectSetting still holds the good project. The page
    // has to find out for itself that the file cannot be read.
    g_currentProjectPath = bad;
    emit g_signalProxy->signal_OpenNewProject();
    QCOMPARE(dialogs.questionTexts(), QStringList{kInvalidProject});
    // The test has overwritten the path, so the page must put the earlier one back; otherwise the
    // open project would be tied to the bad file.
    QCOMPARE(g_currentProjectPath, good);
    QCOMPARE(g_projectSetting.MultimediaFile, project.MultimediaFile);
    QCOMPARE(g_srtEntries.size(), 2);
    QCOMPARE(g_projectSetting.TotalTime, 12.5);
    QCOMPARE(g_mediaPath, project.MultimediaFile);
    QCOMPARE(tab.count(), 1);
    QTest::qWait(50);
    QCOMPARE(load.count(), 1);
}

// Everything is filled first, so that an empty value afterwards shows a real reset.
void TestStartPage::newProjectClearsCurrentState()
{
    SubtitleProjectPage page(nullptr);
    g_projectSetting = sampleProject(QStringLiteral("/m/a.mp4"));
    g_currentProjectPath = QStringLiteral("/m/a.qvpro");
    g_mediaPath = g_textPath = g_wavPath = g_exportSrtPath = QStringLiteral("/m/x");
    g_mediaDuration = 9.0;
    setMediaOpened(true);
    g_srtEntries = SrtEntryList(3);
    QSignalSpy tab(g_signalProxy, &SignalProxy::signal_clickTab);
    emit g_signalProxy->signal_NoticeNewProject();
    for (const QString *s : {&g_currentProjectPath, &g_mediaPath, &g_textPath, &g_wavPath, &g_exportSrtPath})
        QVERIFY(s->isEmpty());
    QCOMPARE(g_mediaDuration, 0.0);
    QVERIFY(!isMediaOpened());
    QVERIFY(g_srtEntries.isEmpty());
    QVERIFY(g_projectSetting.MultimediaFile.isEmpty());
    QVERIFY(g_projectSetting.WavFilePath.isEmpty());
    QCOMPARE(g_projectSetting.CurrentPlayPos, 0.0);
    // The reset is not a blanket one: the file paths and play position of the project are cleared,
    // but TotalTime keeps its value.
    QCOMPARE(g_projectSetting.TotalTime, 12.5);
    QCOMPARE(tab.count(), 1);
    QCOMPARE(tab.first().at(0).toInt(), 2);
}

// Starting a new project while a waveform is loading must stop the load, take down the light box
// and let no late result through, or peaks of the old media would show up in the empty project.
void TestStartPage::newProjectDropsWaveLoad()
{
    SubtitleProjectPage page(nullptr);
    MainWidget editor(nullptr);
    editor.show();
    AudioWaveWidget *wave = editor.contentWidget()->audioWaveWidget();
    QSignalSpy loaded(wave->waveLoader(), &WaveLoader::loaded);
    const QString media = m_dir.filePath(QStringLiteral("talk.mkv"));
    // The contents do not matter, because WaitingFfmpeg takes the place of the real decoder.
    QVERIFY(writeFileBytes(media, "not read"));
    g_wavPath.clear();
    {
        WaitingFfmpeg ffmpeg(m_dir.path());
        QVERIFY(ffmpeg.isInstalled());
        emit g_signalProxy->signal_startLoadwavfile(media);
        // The new project must not be requested before the process runs, or there would be no load
        // to drop.
        QTRY_VERIFY_WITH_TIMEOUT(ffmpeg.isRunning(), 30000);
        QVERIFY(editor.lightBox()->isVisible());

        emit g_signalProxy->signal_NoticeNewProject();
        // The loader and the light box are reset within the emit, while the process takes a while
        // to exit and is therefore polled.
        QVERIFY(!wave->waveLoader()->isLoading());
        QVERIFY(!editor.lightBox()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!ffmpeg.isRunning(), 30000);  // slow under load
    }
    QTest::qWait(50);  // a late result would be queued by now
    QCOMPARE(loaded.size(), 0);
    QVERIFY(wave->scene()->peaks().isEmpty());
    QVERIFY(g_mediaPath.isEmpty());
    QVERIFY(g_wavPath.isEmpty());
}

// With a job running, both requests end in one question each, and neither the media path, the list
// nor the tab changes. The list has 4 entries so that a cleared one would be noticed.
void TestStartPage::flowsRefusedWhileJobRuns()
{
    SubtitleProjectPage page(nullptr);
    g_mediaPath = QStringLiteral("/job/media.mp4");
    g_srtEntries = SrtEntryList(4);
    g_taskRunning = true;
    QSignalSpy tab(g_signalProxy, &SignalProxy::signal_clickTab);
    FakeDialogs dialogs;
    emit g_signalProxy->signal_RequestAutoalignment(QStringLiteral("/other.mp4"), QString());
    emit g_signalProxy->signal_NoticeNewProject();
    QCOMPARE(dialogs.questionTexts().size(), 2);
    QCOMPARE(tab.count(), 0);
    QCOMPARE(g_mediaPath, QStringLiteral("/job/media.mp4"));
    QCOMPARE(g_srtEntries.size(), 4);
    g_taskRunning = false;
}

void TestStartPage::morePopupPlacedUnderButton()
{
    SubtitleProjectPage page(nullptr);
    emit g_signalProxy->signal_NoticeShowMoreOperateWidget(QPoint(500, 100));
    MoreOperate *popup = page.moreOperate();
    QVERIFY(popup->isVisible());
    // Integer division gives 115 / 2 = 57, so x is 500 - 57 + 16 = 459; y is the given 100 plus
    // 32.
    QCOMPARE(popup->pos(), QPoint(500 - 115 / 2 + 16, 132));
    QCOMPARE(popup->windowModality(), Qt::ApplicationModal);
    // Hidden again because an application-modal window blocks input to the other windows.
    popup->hide();
}

// Provides main(); the moc output is included below because the Q_OBJECT class has no header of
// its own.
QTEST_MAIN(TestStartPage)
#include "test_startpage.moc"
