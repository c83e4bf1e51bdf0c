/*
 * Checks the periodic write-back of an edited subtitle list into the file it was read from, partly
 * with AutoSaveThread running and partly by calling its saveOnce() directly. The tests share one
 * global document, which init() empties before and after each of them together with the media
 * flag. A write is expected once the document has a target file, holds lines, differs from its
 * saved state and media is opened; each test withholds or breaks some part of this, or lets it all
 * hold. Files are compared byte by byte, so encoding, line ends and byte order mark count as well.
 */
#include "appstate.h"
#include "autosavethread.h"
#include "fakedialogs.h"
#include "filesizelimit.h"
#include "guitestsupport.h"
#include "localcodec.h"
#include "signalproxy.h"
#include "signalrecorder.h"
#include "srtentry.h"
#include "subtitledocument.h"
#include "srtfixtures.h"
#include "srtlistwidget.h"
#include "srtprogresswidget.h"
#include "srtthread.h"
#include "subtitleprojectpage.h"
#include "testbytes.h"
#include "testenv.h"
#include "workerthreads.h"
#include "writebacktarget.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QFile>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QWidget>
#include <QtTest>

namespace {

// Not subtitle text, so a write-back of any list would be visible in the file.
const QByteArray kOriginal = "original file\r\n";

// The times 1.0 and 2.5 are the ones srtBytes() spells out as 00:00:01,000 and 00:00:02,500;
// change both together.
SrtEntryList oneLine(const QString &text)
{
    return {entrySeconds(1.0, 2.5, text)};
}

QByteArray srtBytes(const QString &text, const char *codec)
{
    return "1\r\n00:00:01,000 --> 00:00:02,500\r\n" + QTextCodec::codecForName(codec)->fromUnicode(text)
        + "\r\n\r\n";
}

void setList(const SrtEntryList &entries)
{
    // Goes through the document's edit() so that the change counts as an edit, which is what makes
    // a write-back due.
    subtitleDocument().edit([&entries](SrtEntryList &lines) {
        lines = entries;
        return true;
    });
}

// The list as if read from path: a write-back target, nothing changed yet.
void openedFile(const SrtEntryList &entries, const QString &path, const QByteArray &codec)
{
    DocumentContent content;
    content.lines = entries;
    content.writeBack.path = path;
    content.writeBack.codecName = codec;
    // Saved::Yes marks the lines as equal to the file. Without a later edited() call the thread
    // has nothing to write, so tests that expect a write need both steps.
    subtitleDocument().replace(content, SubtitleDocument::Saved::Yes);
}

// An edit of the list after it was read.
void edited(const SrtEntryList &entries)
{
    setList(entries);
}

QTableWidget *tableOf(SrtListWidget &w)
{
    return w.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

// A job that replaces the list with its own lines.
SrtJobDriver twoLineJob()
{
    return [](const SrtJobInput &, SrtEntryList &entries, SrtProgressCallback, void *, QString *wavPath) {
        // Two lines, because writeBackRoads() edits the second table row after the job and needs
        // that row to exist.
        entries = oneLine(QStringLiteral("语音片段")) + oneLine(QStringLiteral("语音片段"));
        *wavPath = QStringLiteral("/job/audio.wav");
        // Reports success at once, so the job road needs no recognition and no media file.
        return 0;
    };
}

void startFast(AutoSaveThread &thread, int intervalMs)
{
    // The intervals and the running flag are set before start(), so the thread already sees them
    // in its first round. The idle wait of 10 ms lets it notice a list and opened media quickly.
    thread.setInterval(intervalMs);
    thread.setIdleInterval(10);
    thread.setRunning(true);
    thread.start();
}

} // namespace

class TestAutoSave final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        failOnConnectWarnings();
        initTestFolders();
    }
    void init()
    {
        // Replaced as saved, so the emptied document is not itself an edit waiting to be written.
        subtitleDocument().replace(DocumentContent(), SubtitleDocument::Saved::Yes);
        setMediaOpened(false);
    }
    void cleanup() { init(); }

    void writesBack_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("expected");

        // The same text that writesBack() puts in with edited(); the expected bytes are built from
        // it here.
        const QString text = QStringLiteral("你好，世界");
        QTest::addRow("local file in GBK") << QByteArray("GBK") << srtBytes(text, "GBK");
        QTest::addRow("UTF-8") << QByteArray("UTF-8") << srtBytes(text, "UTF-8");
    }
    void writesBack()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, expected);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.srt"));
        QVERIFY(writeFileBytes(path, kOriginal));
        // The line read first differs from the edited one, so the expected bytes can only come
        // from the later list.
        openedFile(oneLine(QStringLiteral("旧")), path, codec);
        edited(oneLine(QStringLiteral("你好，世界")));
        setMediaOpened(true);
        AutoSaveThread thread;
        startFast(thread, 50);
        QTRY_COMPARE_WITH_TIMEOUT(readFileBytes(path), expected, 5000);
        thread.stop();
        // Checked right after stop() without a wait, so stop() itself has to return only when the
        // thread has ended.
        QVERIFY(thread.isFinished());
    }

    // Nothing is written before both a list and a played media file are there;
    // the write carries the list as it is when the period ends.
    void waitsForListAndPlayback()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("w.srt"));
        QVERIFY(writeFileBytes(path, kOriginal));
        // First half: media is opened but the list is empty. The wait of 300 ms covers about three
        // periods of 100 ms.
        openedFile({}, path, "UTF-8");
        setMediaOpened(true);
        AutoSaveThread thread;
        startFast(thread, 100);
        QTest::qWait(300);
        QCOMPARE(readFileBytes(path), kOriginal);

        // Second half: now there is an edited list but no opened media, and again nothing may be
        // written.
        setMediaOpened(false);
        edited(oneLine(QStringLiteral("first")));
        QTest::qWait(300);
        QCOMPARE(readFileBytes(path), kOriginal);

        setMediaOpened(true);
        // Edited once more after both conditions hold, so the file must end up with "second" and
        // not with the list as it was when the wait began.
        edited(oneLine(QStringLiteral("second")));
        QTRY_COMPARE_WITH_TIMEOUT(readFileBytes(path), srtBytes(QStringLiteral("second"), "UTF-8"), 5000);
        thread.stop();
    }

    // A list emptied during the wait does not blank the file.
    void emptiedListIsNotWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.srt"));
        QVERIFY(writeFileBytes(path, kOriginal));
        openedFile(oneLine(QStringLiteral("line")), path, "GBK");
        edited(oneLine(QStringLiteral("edited")));
        setMediaOpened(true);
        AutoSaveThread thread;
        startFast(thread, 300);
        // The list is emptied about 100 ms into a period of 300 ms, so the thread is already
        // waiting with a list it had found ready. The 600 ms afterwards reach well past the end of
        // that period.
        QTest::qWait(100);
        edited({});
        QTest::qWait(600);
        QCOMPARE(readFileBytes(path), kOriginal);
        thread.stop();
    }

    // A failed write is said once; the thread keeps going and writes the
    // file once it can.
    void failedWriteSaidOnceAndTriedAgain()
    {
        QTemporaryDir dir;
        // The folder is not created yet, so every write fails until mkpath() below makes it.
        const QString folder = dir.filePath(QStringLiteral("later"));
        const QString path = folder + QStringLiteral("/y.srt");
        openedFile(oneLine(QStringLiteral("line")), path, "GBK");
        edited(oneLine(QStringLiteral("edited")));
        setMediaOpened(true);
        AutoSaveThread thread;
        // Connected before the thread starts, so the very first report cannot be missed.
        SignalRecorder problems(&thread, &AutoSaveThread::signal_writeBackProblem);
        startFast(thread, 20);
        QTRY_COMPARE(problems.count(), 1);
        // About ten more periods of 20 ms with failing writes, and still one report.
        QTest::qWait(200);
        QVERIFY(thread.isRunning());
        QCOMPARE(problems.count(), 1);
        QCOMPARE(problems.first().at(0).toString(),
                 QStringLiteral("字幕文件“y.srt”自动保存失败，文件保持原样，请检查保存位置是否可写！"));
        QVERIFY(QDir().mkpath(folder));
        QTRY_COMPARE_WITH_TIMEOUT(readFileBytes(path), srtBytes(QStringLiteral("edited"), "GBK"), 5000);
        thread.stop();
    }

    // The write-back roads, one period each driven directly: only a subtitle
    // file the user opened and then edited is written, and each problem is
    // said once.
    void writeBackRoads_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("expected");  // "edited", "original" or "copy"
        QTest::addColumn<QString>("notice");    // said once; empty: nothing said
        QTest::addRow("opened and edited") << "edit" << "edited" << QString();
        QTest::addRow("nothing changed") << "none" << "original" << QString();
        QTest::addRow("after a job") << "job" << "original" << QString();
        QTest::addRow("chosen as the script") << "script" << "original" << QString();
        QTest::addRow("new project") << "new project" << "original" << QString();
        // Here the file is expected to keep what the other program wrote, neither the original nor
        // the edited list.
        QTest::addRow("changed on disk") << "other program" << "other"
                                         << QStringLiteral("字幕文件“a.srt”已被其他程序修改，自动保存不会覆盖它。");
        QTest::addRow("full disk") << "full disk" << "original"
                                   << QStringLiteral("字幕文件“a.srt”自动保存失败，文件保持原样，请检查保存位置是否可写！");
        QTest::addRow("GBK cannot hold the line") << "emoji" << "original"
                                                  << QStringLiteral("第2行含有GBK编码无法保存的字符，自动保存已跳过字幕文件“a.srt”。");
    }
    void writeBackRoads()
    {
        QFETCH(QString, road);
        QFETCH(QString, expected);
        QFETCH(QString, notice);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.srt"));
        // LF line ends and a block without text: a rewrite would show.
        const QByteArray original = gbk(QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\n第一行\n\n"
                                                       "2\n00:00:03,000 --> 00:00:04,000\n第二行\n\n"
                                                       "3\n00:00:05,000 --> 00:00:06,000\n\n"));
        QVERIFY(writeFileBytes(path, original));
        FakeDialogs dialogs;
        // The table has to exist before the file is selected, since the selection is sent as a
        // signal and the rows are read from this table afterwards.
        SrtListWidget table(nullptr);
        setMediaOpened(true);
        SubtitleProjectPage *page = nullptr;
        QScopedPointer<SubtitleProjectPage> pageOwner;
        // The start page is built just for the two roads that need it. The scoped pointer keeps it
        // alive until the test ends, also when a check returns early.
        if (road == QLatin1String("script") || road == QLatin1String("new project")) {
            pageOwner.reset(new SubtitleProjectPage(nullptr));
            page = pageOwner.data();
        }

        if (road == QLatin1String("script")) {
            // The editing page (not built here) starts the job.
            connect(g_signalProxy, &SignalProxy::signal_NoticeAutoalignment, page, [] { g_taskRunning = true; });
            // The path is handed over as the script of an alignment job. Its lines fill the table,
            // but the file must not become a write-back target.
            page->slot_RequestAutoalignment(dir.filePath(QStringLiteral("talk.mp4")), path);
            // No job really ran, so nothing else would clear the flag that the handler above has
            // set.
            g_taskRunning = false;
        } else
            emit g_signalProxy->signal_SelectTxtfile(path);
        // The third block has no text and gets no row. A rewrite would therefore drop it and turn
        // LF into CRLF, which the byte comparison shows.
        QCOMPARE(tableOf(table)->rowCount(), 2);

        if (road == QLatin1String("job")) {
            SrtProgressWidget progress(nullptr);
            progress.srtThread()->setJobDriver(twoLineJob());
            SignalRecorder finished(progress.srtThread(), &QThread::finished);
            progress.startTask();
            QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 20000);
            // Delivers what the finished worker thread has queued for this one, so the list holds
            // the job's lines before it is checked.
            QCoreApplication::processEvents();
            QCOMPARE(fromLocalText(g_srtEntries.at(0).text), QStringLiteral("语音片段"));
        } else if (road == QLatin1String("new project")) {
            emit g_signalProxy->signal_NoticeNewProject();
            // Lines and opened media are put back after the new project, so the missing write can
            // be traced to the old file no longer being the target.
            setList(oneLine(QStringLiteral("新工程的行")));
            setMediaOpened(true);
        }
        // The job and script roads are edited too, since the edit alone must not cause a write
        // there. A new project is left out because its list has one line, so row 1 does not exist.
        if (road != QLatin1String("none") && road != QLatin1String("new project"))
            tableOf(table)->item(1, 3)->setText(road == QLatin1String("emoji") ? QStringLiteral("笑😀")
                                                                               : QStringLiteral("改过的第二行"));
        if (road == QLatin1String("other program")) {
            QVERIFY(writeFileBytes(path, "other\r\n"));
            // Another program's write, stamped later than the opening.
            QFile changed(path);
            QVERIFY(changed.open(QIODevice::ReadWrite));
            // Two writes within the same moment could carry the same time stamp, and the change
            // would then not show in it.
            QVERIFY(changed.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        }

        AutoSaveThread *thread = table.autoSaveThread();
        {
            // Sixteen bytes are fewer than the list needs, so the write breaks off partway. The
            // limit ends with the block, before the test touches files again.
            FileSizeLimit limit(road == QLatin1String("full disk") ? 16 : RLIM_INFINITY);
            // Runs on the test's own thread, so the result is there on return and no period has to
            // pass.
            thread->saveOnce();
            thread->saveOnce();  // a second period says nothing new
        }
        QCoreApplication::processEvents();
        // The rewritten file has CRLF line ends and two blocks; the block without text is gone.
        if (expected == QLatin1String("edited"))
            QCOMPARE(readFileBytes(path), gbk(QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,500\r\n第一行\r\n\r\n"
                                                       "2\r\n00:00:03,000 --> 00:00:04,000\r\n改过的第二行\r\n\r\n")));
        else if (expected == QLatin1String("other"))
            QCOMPARE(readFileBytes(path), QByteArray("other\r\n"));
        else
            QCOMPARE(readFileBytes(path), original);
        QCOMPARE(dialogs.questionTexts(), notice.isEmpty() ? QStringList() : QStringList{notice});

        if (expected != QLatin1String("edited"))
            return;
        // The program's own write is not taken for another program's: a next
        // edit is written too.
        tableOf(table)->item(0, 3)->setText(QStringLiteral("又改的第一行"));
        // If the thread still compared the file with its state at opening, its own first write
        // would look like a foreign change and this edit would be refused.
        thread->saveOnce();
        QCOMPARE(readFileBytes(path), gbk(QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,500\r\n又改的第一行\r\n\r\n"
                                                   "2\r\n00:00:03,000 --> 00:00:04,000\r\n改过的第二行\r\n\r\n")));
        // Written, the file is not written again until the list changes: a
        // later change by another program is neither overwritten nor told.
        QVERIFY(writeFileBytes(path, "untouched\r\n"));
        thread->saveOnce();
        QCoreApplication::processEvents();
        QCOMPARE(readFileBytes(path), QByteArray("untouched\r\n"));
        QCOMPARE(dialogs.questionTexts(), QStringList());
    }

    // A file that is not UTF-8, opened in the editor, row 2 edited in the
    // table: the period's write-back keeps every byte of row 1, codes GBK and
    // GB18030 read otherwise too.
    void localFileKeepsUntouchedBytes_data()
    {
        QTest::addColumn<QByteArray>("row1");
        QTest::addRow("GB18030 euro") << QByteArray("\xBC\xDB\xB8\xF1 \xA2\xE3 5 \xD4\xAA");
        QTest::addRow("lone 0x80 (code page 936 euro)") << QByteArray("\xBC\xDB\xB8\xF1 \x80 5 \xD4\xAA");
        QTest::addRow("A8BC A8BF A989 A995") << QByteArray("\xA8\xBC\xA8\xBF\xA9\x89\xA9\x95");
        QTest::addRow("FE50 FE9F") << QByteArray("\xFE\x50\xFE\x9F");
    }
    // The untouched row must be written back from the bytes that were read. Decoding it and
    // encoding it again could give other codes for the same characters.
    void localFileKeepsUntouchedBytes()
    {
        QFETCH(QByteArray, row1);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("价格.srt"));
        // Built once and used both as input and as the expected start of the result, so any
        // changed byte in row 1 fails the test.
        const QByteArray first = "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + row1 + "\r\n\r\n";
        QVERIFY(writeFileBytes(path, first + gbk(QStringLiteral("2\r\n00:00:03,000 --> 00:00:04,000\r\n旧\r\n\r\n"))));
        FakeDialogs dialogs;
        SrtListWidget table(nullptr);
        setMediaOpened(true);
        emit g_signalProxy->signal_SelectTxtfile(path);
        QCOMPARE(tableOf(table)->rowCount(), 2);
        tableOf(table)->item(1, 3)->setText(QStringLiteral("新€"));

        table.autoSaveThread()->saveOnce();

        // Only the edited row is encoded anew: 新€ becomes the four bytes D0 C2 A2 E3.
        QCOMPARE(readFileBytes(path), first + "2\r\n00:00:03,000 --> 00:00:04,000\r\n\xD0\xC2\xA2\xE3\r\n\r\n");
        QVERIFY(dialogs.questionTexts().isEmpty());
    }

    // A UTF-8 file, four-byte characters too, is written back into the
    // user's own file in UTF-8 with its line ends and mark, only once edited.
    void utf8FileWrittenBackAsItIs_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<bool>("edit");
        QTest::addRow("CRLF, edited") << QByteArray("\r\n") << false << true;
        QTest::addRow("LF, edited") << QByteArray("\n") << false << true;
        QTest::addRow("mark and LF, edited") << QByteArray("\n") << true << true;
        QTest::addRow("CRLF, unchanged") << QByteArray("\r\n") << false << false;
        QTest::addRow("mark and LF, unchanged") << QByteArray("\n") << true << false;
    }
    void utf8FileWrittenBackAsItIs()
    {
        QFETCH(QByteArray, lineEnd);
        QFETCH(bool, mark);
        QFETCH(bool, edit);
        // Builds input and expected output alike, so they differ only in the second line. Each "|"
        // becomes the line end, and "||" therefore closes a text and adds the blank line.
        // Replacing after toUtf8() does no harm, as the byte of "|" does not occur inside a
        // multi-byte UTF-8 character.
        const auto file = [&](const QString &second) {
            QByteArray bytes = QStringLiteral("1|00:00:01,000 --> 00:00:02,500|第一行😀||"
                                              "2|00:00:03,000 --> 00:00:04,000|%1||")
                                   .arg(second)
                                   .toUtf8()
                                   .replace('|', lineEnd);
            // The three bytes are the UTF-8 byte order mark, which must come back if the file had
            // one and must not appear if it had none.
            return mark ? "\xEF\xBB\xBF" + bytes : bytes;
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("表情.srt"));
        const QByteArray original = file(QStringLiteral("笑𪚥"));
        QVERIFY(writeFileBytes(path, original));
        FakeDialogs dialogs;
        SrtListWidget table(nullptr);
        setMediaOpened(true);
        emit g_signalProxy->signal_SelectTxtfile(path);
        // Shows that the file was read as UTF-8 and that the mark did not end up in the first
        // line, before anything is written.
        QCOMPARE(tableOf(table)->item(0, 3)->text(), QStringLiteral("第一行😀"));
        QCOMPARE(tableOf(table)->item(1, 3)->text(), QStringLiteral("笑𪚥"));
        if (edit)
            tableOf(table)->item(1, 3)->setText(QStringLiteral("笑𪚥 ß ñ 한국어"));

        table.autoSaveThread()->saveOnce();

        // Without an edit the exact original is expected, although saveOnce() was called with a
        // list and opened media.
        QCOMPARE(readFileBytes(path), edit ? file(QStringLiteral("笑𪚥 ß ñ 한국어")) : original);
        QVERIFY(dialogs.questionTexts().isEmpty());
    }

    void stopsPromptly_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("byInterruption");
        QTest::addRow("in the long wait, stop") << true << false;
        QTest::addRow("idle, stop") << false << false;
        QTest::addRow("in the long wait, quitting program") << true << true;
        QTest::addRow("idle, quitting program") << false << true;
    }
    void stopsPromptly()
    {
        QFETCH(bool, ready);
        QFETCH(bool, byInterruption);

        QTemporaryDir dir;
        // A ready row gives the thread a list, an edit and opened media, so it enters the long
        // wait. The other rows leave all of that out and keep it idle.
        openedFile(ready ? oneLine(QStringLiteral("line")) : SrtEntryList(), dir.filePath(QStringLiteral("z.srt")), "UTF-8");
        edited(ready ? oneLine(QStringLiteral("edited")) : SrtEntryList());
        setMediaOpened(ready);
        QWidget window;
        // The window is the parent because stopWorkerThreads() is given the window and has to
        // reach the thread through it.
        auto *thread = new AutoSaveThread(&window);
        // Two minutes by default, so the thread is certainly still waiting when it is stopped
        // about 100 ms later.
        QCOMPARE(thread->interval(), 120000);
        thread->setRunning(true);
        thread->start();
        QTest::qWait(100);
        QVERIFY(thread->isRunning());
        QElapsedTimer clock;
        clock.start();
        if (byInterruption)
            QVERIFY(stopWorkerThreads(&window, 3000));
        else
            thread->stop();
        QVERIFY(thread->isFinished());
        // Far less than the 120 seconds of the interval, so the wait must have been broken off and
        // not run out.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // Stopping must not write the pending edit; the file was never created, so its mere
        // existence would give a write away.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("z.srt"))));
    }

    // The table starts the thread as its child and stops it when it goes.
    void tableOwnsThread()
    {
        // List and media are there before the table is built, so its thread has both when it
        // starts.
        setList(oneLine(QStringLiteral("line")));
        setMediaOpened(true);
        QElapsedTimer clock;
        {
            SrtListWidget table(nullptr);
            AutoSaveThread *thread = table.autoSaveThread();
            QVERIFY(thread);
            QCOMPARE(thread->parent(), &table);
            QTRY_VERIFY(thread->isRunning());
            QTest::qWait(50);
            // Started as the last step in the block, so the time measured is that of destroying
            // the table, including the stop of its thread.
            clock.start();
        }
        QVERIFY(clock.elapsed() < 1000);
    }
};

QTEST_MAIN(TestAutoSave)
#include "test_autosave.moc"
