#include "appstate.h"
#include "autosavethread.h"
#include "guitestsupport.h"
#include "localcodec.h"
#include "srtentry.h"
#include "srtlistwidget.h"
#include "testenv.h"
#include "workerthreads.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QWidget>
#include <QtTest>

namespace {

const QByteArray kOriginal = "original file\r\n";

SrtEntryList oneLine(const QString &text)
{
    SrtEntry entry;
    entry.start = secondsToTime(1.0);
    entry.end = secondsToTime(2.5);
    entry.text = toLocalText(text);
    return {entry};
}

QByteArray srtBytes(const QString &text, const char *codec)
{
    return "1\r\n00:00:01,000 --> 00:00:02,500\r\n" + QTextCodec::codecForName(codec)->fromUnicode(text)
        + "\r\n\r\n";
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void setList(const SrtEntryList &entries, const QString &path, int encoding)
{
    QMutexLocker locker(&g_srtEntriesMutex);
    g_srtEntries = entries;
    g_textPath = path;
    g_textEncoding = encoding;
}

void startFast(AutoSaveThread &thread, int intervalMs)
{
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
        setList({}, QString(), 0);
        setMediaOpened(false);
    }
    void cleanup() { init(); }

    void writesBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("expected");

        const QString text = QStringLiteral("你好，世界");
        QTest::addRow("local file in GBK") << "a.srt" << 2 << srtBytes(text, "GBK");
        QTest::addRow("converted copy in UTF-8") << "b.srt" << 1 << srtBytes(text, "UTF-8");
        QTest::addRow("failed conversion in UTF-8") << "c.srt" << 0 << srtBytes(text, "UTF-8");
        QTest::addRow("capital suffix in GBK") << "d.SRT" << 2 << srtBytes(text, "GBK");
        QTest::addRow("script never written") << "e.txt" << 2 << kOriginal;
        QTest::addRow("no suffix never written") << "srt" << 2 << kOriginal;
    }
    void writesBack()
    {
        QFETCH(QString, name);
        QFETCH(int, encoding);
        QFETCH(QByteArray, expected);

        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(path, kOriginal));
        setList(oneLine(QStringLiteral("你好，世界")), path, encoding);
        setMediaOpened(true);
        AutoSaveThread thread;
        startFast(thread, 50);
        if (expected == kOriginal) {
            QTest::qWait(400);
            QCOMPARE(readAll(path), kOriginal);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(readAll(path), expected, 5000);
        }
        thread.stop();
        QVERIFY(thread.isFinished());
    }

    // Nothing is written before both a list and a played media file are there;
    // the write carries the list as it is when the period ends.
    void waitsForListAndPlayback()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("w.srt"));
        QVERIFY(writeFile(path, kOriginal));
        setList({}, path, 1);
        setMediaOpened(true);
        AutoSaveThread thread;
        startFast(thread, 100);
        QTest::qWait(300);
        QCOMPARE(readAll(path), kOriginal);

        setMediaOpened(false);
        setList(oneLine(QStringLiteral("first")), path, 1);
        QTest::qWait(300);
        QCOMPARE(readAll(path), kOriginal);

        setMediaOpened(true);
        setList(oneLine(QStringLiteral("second")), path, 1);
        QTRY_COMPARE_WITH_TIMEOUT(readAll(path), srtBytes(QStringLiteral("second"), "UTF-8"), 5000);
        thread.stop();
    }

    // A list emptied during the wait does not blank the file.
    void emptiedListIsNotWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.srt"));
        QVERIFY(writeFile(path, kOriginal));
        setList(oneLine(QStringLiteral("line")), path, 2);
        setMediaOpened(true);
        AutoSaveThread thread;
        startFast(thread, 300);
        QTest::qWait(100);
        setList({}, path, 2);
        QTest::qWait(600);
        QCOMPARE(readAll(path), kOriginal);
        thread.stop();
    }

    // An unwritable path is skipped and tried again; the thread keeps going.
    void unwritablePathIsSkipped()
    {
        QTemporaryDir dir;
        setList(oneLine(QStringLiteral("line")), dir.filePath(QStringLiteral("missing/y.srt")), 2);
        setMediaOpened(true);
        AutoSaveThread thread;
        startFast(thread, 20);
        QTest::qWait(200);
        QVERIFY(thread.isRunning());
        const QString path = dir.filePath(QStringLiteral("y.srt"));
        setList(oneLine(QStringLiteral("line")), path, 2);
        QTRY_COMPARE_WITH_TIMEOUT(readAll(path), srtBytes(QStringLiteral("line"), "GBK"), 5000);
        thread.stop();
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
        setList(ready ? oneLine(QStringLiteral("line")) : SrtEntryList(), dir.filePath(QStringLiteral("z.srt")), 1);
        setMediaOpened(ready);
        QWidget window;
        auto *thread = new AutoSaveThread(&window);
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
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("z.srt"))));
    }

    // The table starts the thread as its child and stops it when it goes.
    void tableOwnsThread()
    {
        setList(oneLine(QStringLiteral("line")), QString(), 1);
        setMediaOpened(true);
        QElapsedTimer clock;
        {
            SrtListWidget table(nullptr);
            AutoSaveThread *thread = table.autoSaveThread();
            QVERIFY(thread);
            QCOMPARE(thread->parent(), &table);
            QTRY_VERIFY(thread->isRunning());
            QTest::qWait(50);
            clock.start();
        }
        QVERIFY(clock.elapsed() < 1000);
    }
};

QTEST_MAIN(TestAutoSave)
#include "test_autosave.moc"
