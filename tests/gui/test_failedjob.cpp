#include "appstate.h"
#include "autosavethread.h"
#include "cotentwidget.h"
#include "customprogressindicator.h"
#include "fakedialogs.h"
#include "fakemediaplayer.h"
#include "fileselectwidget.h"
#include "guitestsupport.h"
#include "maincontentwidget.h"
#include "maintitlewidget.h"
#include "mainwidget.h"
#include "projectcontentwidget.h"
#include "qlightboxwidget.h"
#include "recognitionjob.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "subtitledocument.h"
#include "srtlistwidget.h"
#include "srtprogresswidget.h"
#include "standinlogin.h"
#include "standinprocess.h"
#include "testbytes.h"
#include "testenv.h"
#include "testmedia.h"
#include "videoonlywidget.h"
#include "videosrtwidget.h"
#include "videowidget.h"
#include "windowactivation.h"
#include "xmloperate.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

// A job started from the start page over an edited document, run against
// the stand-in service with real ffmpeg. On media the program cannot read the
// overlay says why and stops where it stopped, and the editor keeps the
// document it showed before; unsaved edits are asked about before it starts.
class TestFailedJob final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void failedJobKeepsEarlierDocument_data();
    void failedJobKeepsEarlierDocument();
    void startAsksBeforeReplacingEdits_data();
    void startAsksBeforeReplacingEdits();
    void barStartsEachJobFromZero();

private:
    MainWidget *editor() const { return m_window->mainWidget(); }
    // Column 3 holds the subtitle text. The tests read it next to g_srtEntries, so that the lines
    // shown and the lines kept are both checked.
    QTableWidget *table() const
    {
        return editor()->contentWidget()->srtListWidget()->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void openEarlierDocument(bool typeEdit = true);
    void startJobFromStartPage(const QString &media, const QString &script);

    StandinProcess m_standin;
    // One folder for the whole run: what a row writes is still there in the next, so the tests
    // rewrite or remove the files they depend on.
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
    QVERIFY(makeToneBurstMedia(path("new.wav"), 3));
    // Three lines of text, so a successful job over new.wav is expected to fill 3 table rows.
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

// Also runs after a failed check, when m_window may still be null; deleting null does nothing. The
// window goes first, so that none of its widgets is left to react while the shared state is
// cleared.
void TestFailedJob::cleanup()
{
    delete m_window;
    m_window = nullptr;
    clearEditorState();
}

// Media playing, a subtitle file opened and its first line edited by typing.
void TestFailedJob::openEarlierDocument(bool typeEdit)
{
    // Written anew on each call: failedJobKeepsEarlierDocument() ends by saving into this file, so
    // a later row would otherwise start from "edited one".
    QVERIFY(writeFileBytes(path("earlier.srt"), "1\r\n00:00:00,000 --> 00:00:01,000\r\nearlier one\r\n\r\n"
                                                "2\r\n00:00:01,500 --> 00:00:02,500\r\nearlier two\r\n\r\n"));
    emit g_signalProxy->signal_SelectMediafile(path("earlier.wav"));
    editor()->contentWidget()->videoWidget()->slot_clickPlaySwitchButton();
    emit g_signalProxy->signal_SelectTxtfile(path("earlier.srt"));
    QVERIFY(isMediaOpened());
    if (!typeEdit)
        return;
    QVERIFY(activateForKeys(m_window));
    QTableWidget *cells = table();
    // The click selects the text cell of the first line and F2 opens its editor, which takes the
    // focus. If something else has the focus the cast gives null, and the check stops before a key
    // is sent.
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cells->visualItemRect(cells->item(0, 3)).center());
    QTest::keyClick(cells, Qt::Key_F2);
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(edit);
    QTest::keyClicks(edit, "edited one");
    QTest::keyClick(edit, Qt::Key_Return);
    // The delegate commits on Return through a queued call.
    QTRY_COMPARE(g_srtEntries.at(0).text, QByteArray("edited one"));
}

// An empty script picks page 2, the media-only one; otherwise page 1 takes media and script. The
// caller must have a FakeDialogs alive whose file answers begin with media and then script, in
// that order, as each slot_OpenFileDialog() call takes the next one.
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
    // The click handler runs inside this call: when it returns, questions have been answered and
    // g_taskRunning tells whether the job went ahead.
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("pushButton_Start")), Qt::LeftButton);
}

void TestFailedJob::failedJobKeepsEarlierDocument_data()
{
    QTest::addColumn<QString>("media");
    QTest::addColumn<bool>("withScript");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("edited");  // the earlier file's first line typed over
    const QString notMedia = QStringLiteral("”不是可用的音视频文件");
    QTest::addRow("unreadable media, script") << QStringLiteral("unreadable.mp4") << true
                                              << "文件打开错误：“unreadable.mp4" + notMedia << true;
    QTest::addRow("unreadable media, recognition") << QStringLiteral("unreadable.mp4") << false
                                                   << "文件打开错误：“unreadable.mp4" + notMedia << true;
    QTest::addRow("0-byte WAV, script") << QStringLiteral("empty.wav") << true << "文件打开错误：“empty.wav" + notMedia
                                        << true;
    QTest::addRow("0-byte WAV, recognition") << QStringLiteral("empty.wav") << false
                                             << "文件打开错误：“empty.wav" + notMedia << true;
    QTest::addRow("0-byte WAV, script, file untouched") << QStringLiteral("empty.wav") << true
                                                        << "文件打开错误：“empty.wav" + notMedia << false;
}

void TestFailedJob::failedJobKeepsEarlierDocument()
{
    QFETCH(QString, media);
    QFETCH(bool, withScript);
    QFETCH(QString, tip);
    QFETCH(bool, edited);
    m_window = new CotentWidget(nullptr);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    openEarlierDocument(edited);
    // A copy taken after the typing, so it stands for the document as the job finds it.
    const SrtEntryList earlier = g_srtEntries;
    const QString earlierText = g_textPath;
    QCOMPARE(subtitleDocument().isChangedSinceSaved(), edited);

    SrtProgressWidget *progress = editor()->progressWidget();
    auto *bar = progress->findChild<QProgressBar *>();
    auto *indicator = progress->findChild<CustomProgressIndicator *>();
    int lastReported = -1;
    // Notes where the bar stood at the moment of the error, to be compared with its value 300 ms
    // later.
    connect(g_signalProxy, &SignalProxy::signal_noticeGenerateSrtError, progress,
            [&] { lastReported = bar->value(); });
    QSignalSpy failed(g_signalProxy, &SignalProxy::signal_noticeGenerateSrtError);
    // The edits are not saved ("不保存"); the lines there are replaced ("确认").
    FakeDialogs dialogs({path(media), path("new.txt")});
    dialogs.replies = {Reply::Cancel};
    startJobFromStartPage(path(media), withScript ? path("new.txt") : QString());
    QVERIFY(g_taskRunning);
    QVERIFY(indicator->isAnimated());
    // QSignalSpy::wait() counts signals that arrive after it is called, so the error has to come
    // through the event loop and not from within the click.
    QVERIFY(failed.wait(60000));

    // The library's text first, then which file and why, all of it shown.
    QCOMPARE(progress->tipText(), tip);
    auto *tipLabel = progress->findChild<QLabel *>(QStringLiteral("label_Tip"));
    QVERIFY(tipLabel->isVisible());
    // Word wrap cannot break a long word, so a file name may stick out sideways: the first check
    // compares the wrapped text's width with the label, the second its height.
    const QRect shown = tipLabel->contentsRect();
    QVERIFY2(tipLabel->fontMetrics().boundingRect(shown, Qt::TextWordWrap | Qt::AlignCenter, tip).width()
                 <= shown.width(),
             qPrintable(QString::number(shown.width())));
    QVERIFY(tipLabel->heightForWidth(shown.width()) <= tipLabel->height());
    QVERIFY(!editor()->lightBoxCloseButton()->isHidden());
    QVERIFY(!indicator->isAnimated());
    QVERIFY2(bar->value() < 100, qPrintable(QString::number(bar->value())));
    QTest::qWait(300);  // nothing fills the bar afterwards
    QCOMPARE(bar->value(), lastReported);

    QTest::mouseClick(editor()->lightBoxCloseButton(), Qt::LeftButton);
    QVERIFY(!g_taskRunning);
    QVERIFY(!editor()->lightBox()->isVisible());
    // The earlier document, whole: its media, its lines with their edit,
    // still unsaved or still saved.
    QCOMPARE(g_mediaPath, path("earlier.wav"));
    QCOMPARE(editor()->contentWidget()->videoWidget()->mediaFile(), path("earlier.wav"));
    QCOMPARE(g_textPath, earlierText);
    QCOMPARE(g_srtEntries.size(), earlier.size());
    const QByteArray firstLine = edited ? "edited one" : "earlier one";
    QCOMPARE(g_srtEntries.at(0).text, firstLine);
    QCOMPARE(timeToString(g_srtEntries.at(1).start), QStringLiteral("00:00:01,500"));
    QCOMPARE(table()->rowCount(), earlier.size());
    QCOMPARE(table()->item(0, 3)->text(), QString::fromLatin1(firstLine));
    QCOMPARE(subtitleDocument().isChangedSinceSaved(), edited);
    // An edit not yet written back before the job still reaches its file.
    editor()->contentWidget()->srtListWidget()->autoSaveThread()->saveOnce();
    // With the line ends on both sides the whole line has to match. The edited rows find "edited
    // one" written, the untouched row still finds "earlier one".
    QCOMPARE(readFileBytes(path("earlier.srt")).contains("\r\n" + firstLine + "\r\n"), true);
}

// savedAs is the answer to the save dialog. An empty one together with Reply::Ok means that the
// user chose to save and then cancelled the file dialog; in the first row the reply goes unused.
void TestFailedJob::startAsksBeforeReplacingEdits_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<Reply>("answer");
    QTest::addColumn<QString>("savedAs");
    QTest::addRow("no edit, no question") << false << Reply::Ok << QString();
    QTest::addRow("取消 sends nothing") << true << Reply::Dismissed << QString();
    QTest::addRow("不保存 goes on") << true << Reply::Cancel << QString();
    QTest::addRow("保存 saves first") << true << Reply::Ok << QStringLiteral("earlier.qvpro");
    QTest::addRow("save dialog cancelled") << true << Reply::Ok << QString();
}

// The start page's road replaces the open lines once its job succeeds: the
// question of the other roads that leave a document comes when the user
// presses 开始, before anything is sent.
void TestFailedJob::startAsksBeforeReplacingEdits()
{
    QFETCH(bool, edited);
    QFETCH(Reply, answer);
    QFETCH(QString, savedAs);
    // The "保存" row leaves earlier.qvpro behind, and the row after it expects no such file.
    QFile::remove(path("earlier.qvpro"));
    QFile::remove(path("new.qvpro"));
    m_window = new CotentWidget(nullptr);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    if (edited) {
        openEarlierDocument();
    } else {
        // Media alone, without a subtitle file: there are no lines to lose, so no question is
        // expected.
        emit g_signalProxy->signal_SelectMediafile(path("earlier.wav"));
        editor()->contentWidget()->videoWidget()->slot_clickPlaySwitchButton();
        QVERIFY(isMediaOpened());
    }

    FakeDialogs dialogs({path("new.wav"), path("new.txt")});
    // Queued behind media and script, because the save dialog opens after the start button is
    // pressed.
    if (answer == Reply::Ok)
        dialogs.fileAnswers << (savedAs.isEmpty() ? QString() : path(savedAs));
    dialogs.replies = {answer};
    startJobFromStartPage(path("new.wav"), path("new.txt"));

    const QString save = QStringLiteral("您正在关闭当前工程，请确认在关闭前是否保存？");
    QCOMPARE(dialogs.questionTexts(), edited ? QStringList{save} : QStringList());
    // An edited document goes on after 不保存, or after 保存 with a file chosen. Dismissing the
    // question gives false, and so does Reply::Ok with an empty savedAs.
    const bool goesOn = !edited || answer == Reply::Cancel || !savedAs.isEmpty();
    QCOMPARE(g_taskRunning, goesOn);
    QCOMPARE(QFile::exists(path("earlier.qvpro")), !savedAs.isEmpty());
    if (!goesOn) {
        // Nothing loaded, nothing sent: the edited document as it was.
        QCOMPARE(g_mediaPath, path("earlier.wav"));
        QCOMPARE(g_srtEntries.at(0).text, QByteArray("edited one"));
        QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("edited one"));
        QVERIFY(subtitleDocument().isChangedSinceSaved());
        QVERIFY(!editor()->lightBox()->isVisible());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!g_taskRunning, 60000);
    QVERIFY2(editor()->lightBoxCloseButton()->isHidden(), qPrintable(editor()->progressWidget()->tipText()));
    QCOMPARE(g_mediaPath, path("new.wav"));
    QCOMPARE(table()->rowCount(), 3);
    QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("new line one"));

    // Saving the new lines asks for a file: the project saved before keeps
    // the earlier media and its edit.
    dialogs.fileAnswers = QStringList{path("new.qvpro")};
    QTest::mouseClick(editor()->titleWidget()->button(QStringLiteral("saveproject")), Qt::LeftButton);
    // With savedAs set the count is 2, one dialog for the earlier project and one now. A count of
    // 1 there would mean that the new lines went into earlier.qvpro without asking.
    QCOMPARE(dialogs.count(QStringLiteral("saveFile")), savedAs.isEmpty() ? 1 : 2);
    _ProjectSetting written;
    QVERIFY(XmlOperate().ReadProjectSetting(path("new.qvpro"), written));
    QCOMPARE(written.MultimediaFile, path("new.wav"));
    QCOMPARE(written.SrtListData.at(0).text, QStringLiteral("new line one"));
    if (!savedAs.isEmpty()) {
        QVERIFY(XmlOperate().ReadProjectSetting(path(savedAs), written));
        QCOMPARE(written.MultimediaFile, path("earlier.wav"));
        QCOMPARE(written.SrtListData.at(0).text, QStringLiteral("edited one"));
    }
}

// Each job's bar starts from 0: a job that fails before any upload shows 0,
// not the 100 % of the job before it.
void TestFailedJob::barStartsEachJobFromZero()
{
    m_window = new CotentWidget(nullptr);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto *bar = editor()->progressWidget()->findChild<QProgressBar *>();
    QList<int> shown;
    // valueChanged comes only when the value differs from the one before, so the list holds the
    // bar's real steps, without repeats.
    connect(bar, &QProgressBar::valueChanged, bar, [&shown](int value) { shown << value; });
    QSignalSpy failed(g_signalProxy, &SignalProxy::signal_noticeGenerateSrtError);
    // Two answers per job, media then script. The second job starts over the unsaved lines of the
    // first.
    FakeDialogs dialogs({path("new.wav"), path("new.txt"), path("unreadable.mp4"), path("new.txt")});
    dialogs.defaultReply = Reply::Cancel;  // "不保存" for the first job's lines

    startJobFromStartPage(path("new.wav"), path("new.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(!g_taskRunning, 60000);
    QVERIFY2(editor()->lightBoxCloseButton()->isHidden(), qPrintable(editor()->progressWidget()->tipText()));
    QCOMPARE(bar->value(), 100);

    shown.clear();
    startJobFromStartPage(path("unreadable.mp4"), path("new.txt"));
    QVERIFY(g_taskRunning);
    // Exactly one step, from 100 down to 0, already made when the click returns. The same list
    // after the error shows that the bar did not move in between.
    QCOMPARE(shown, QList<int>{0});
    QVERIFY(failed.wait(60000));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(shown, QList<int>{0});
}

QTEST_MAIN(TestFailedJob)
#include "test_failedjob.moc"
