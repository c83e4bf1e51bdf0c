/*
 * Drives the subtitle export window from the choice of format and encoding, through the save
 * dialog, to the bytes on disk. init resets the lines, the remembered paths and the stored folder;
 * showSaveWidget opens a window with its choices made, and FakeDialogs supplies the file name and
 * the replies. The file is written on a thread after the click has returned, so the tests wait for
 * the window to delete itself, or for a message, before they look at the result. They then compare
 * the bytes, the globals and the setting with what the row expects.
 */
#include "appstate.h"
#include "fakedialogs.h"
#include "filesizelimit.h"
#include "guitestsupport.h"
#include "settings.h"
#include "srtentry.h"
#include "srtfixtures.h"
#include "srtsavewidget.h"
#include "testbytes.h"
#include "testenv.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

// A shown save window with the format and, unless -1, the encoding picked.
QPointer<SrtSaveWidget> showSaveWidget(int format, int encoding = -1)
{
    // The window deletes itself once it closes after an export, so callers hold a QPointer and
    // watch it turn null. Where the export is cancelled or fails the window stays open, and the
    // test has to delete it.
    QPointer<SrtSaveWidget> w = new SrtSaveWidget(nullptr);
    w->show();
    // The format comes first because changing it can switch the encoding; an encoding picked
    // before it could be overwritten.
    child<QComboBox>(w, "comboBox_fileformat")->setCurrentIndex(format);
    if (encoding >= 0)
        child<QComboBox>(w, "comboBox_codeformat")->setCurrentIndex(encoding);
    return w;
}

// Settings key of the remembered folder, which has to agree with g_folderPath after each export.
const QString kFolderKey = QStringLiteral("/BaseSet/FolderPath");

} // namespace

class TestExport final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void encodingFollowsFormat();
    void exportFile_data();
    void exportFile();
    void suggestedName_data();
    void suggestedName();
    void failedExport_data();
    void failedExport();
    void lineBeyondChosenEncoding_data();
    void lineBeyondChosenEncoding();
    void writesLinesOfTheClick();
    void hintShownWhole();

private:
    QTemporaryDir m_root;
    QString m_folder;  // non-ASCII output folder
};

void TestExport::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    QVERIFY(m_root.isValid());
    m_folder = m_root.filePath(QStringLiteral("导出 文件夹"));
    QVERIFY(QDir().mkpath(m_folder));
}

void TestExport::init()
{
    g_srtEntries = {entrySeconds(1.0, 2.5, QStringLiteral("你好")), entrySeconds(3.0, 4.0, QStringLiteral("世界"))};
    g_exportSrtPath.clear();
    g_mediaPath = m_folder + QStringLiteral("/lecture.part1.mp4");
    g_textPath.clear();
    // The global and the setting start out equal, on a folder that no export here uses, so a
    // change to either stands out.
    g_folderPath = QStringLiteral("/initial");
    setConfigValue(kFolderKey, g_folderPath);
}

void TestExport::encodingFollowsFormat()
{
    QPointer<SrtSaveWidget> w = new SrtSaveWidget(nullptr);
    QComboBox *format = child<QComboBox>(w, "comboBox_fileformat");
    QComboBox *encoding = child<QComboBox>(w, "comboBox_codeformat");
    QCOMPARE(format->count(), 5);
    QCOMPARE(encoding->count(), 4);
    QCOMPARE(format->currentIndex(), 0);
    QCOMPARE(encoding->currentText(), QStringLiteral("UTF-8"));
    QVERIFY(encoding->isEnabled());
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(w->windowModality(), Qt::ApplicationModal);
    // The steps build on one another, so their order matters. Format 1 forces UTF-8 and locks the
    // choice; going back to 0 unlocks it but gives GBK, not the UTF-8 the window opened with.
    // Format 2 locks UTF-8 again, 4 unlocks with GBK, and 3 stays on GBK.
    const struct { int format; QString encoding; bool enabled; } steps[] = {
        {1, QStringLiteral("UTF-8"), false}, {0, QStringLiteral("GBK"), true}, {2, QStringLiteral("UTF-8"), false},
        {4, QStringLiteral("GBK"), true},    {3, QStringLiteral("GBK"), true},
    };
    for (const auto &step : steps) {
        format->setCurrentIndex(step.format);
        QCOMPARE(encoding->currentText(), step.encoding);
        QCOMPARE(encoding->isEnabled(), step.enabled);
    }
    w->close();
    // Closing only schedules the deletion, so the event loop has to run before the pointer turns
    // null.
    QTRY_VERIFY(w.isNull());
}

void TestExport::exportFile_data()
{
    // answer is the name typed in the dialog and written the file expected from it: "out" gets the
    // format's suffix, while "字幕.srt" and "caps.SRT" already have one and are kept as they are. An
    // encoding of -1 leaves the choice to the format. The last two columns differ by format:
    // SubRip remembers both path and folder, ASS and WebVTT just the path, text and LRC neither.
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("marker");
    QTest::addColumn<bool>("remembersPath");
    QTest::addColumn<bool>("remembersFolder");
    QTest::addRow("SubRip GBK") << 0 << 0 << "out" << "out.srt" << QByteArray("GBK")
                                << QByteArray("00:00:01,000 --> 00:00:02,500\r\n") << true << true;
    QTest::addRow("SubRip Big5, name kept") << 0 << 2 << "字幕.srt" << "字幕.srt" << QByteArray("Big5")
                                            << QByteArray("2\r\n00:00:03,000") << true << true;
    QTest::addRow("SubRip UTF-8, capital suffix") << 0 << 3 << "caps.SRT" << "caps.SRT" << QByteArray("UTF-8")
                                                  << QByteArray("-->") << true << true;
    // The first line runs from 1.0 to 2.5 seconds. ASS writes the end in hundredths as 0:00:02.50,
    // where SubRip writes milliseconds, 00:00:02,500.
    QTest::addRow("ASS always UTF-8") << 1 << -1 << "out" << "out.ass" << QByteArray("UTF-8")
                                      << QByteArray("Dialogue: 0,0:00:01.00,0:00:02.50") << true << false;
    QTest::addRow("WebVTT always UTF-8") << 2 << -1 << "out" << "out.vtt" << QByteArray("UTF-8")
                                         << QByteArray("WEBVTT") << true << false;
    // The marker for plain text is just the line ending; the two texts themselves are looked for
    // in each row anyway.
    QTest::addRow("text GB18030") << 3 << 1 << "out" << "out.txt" << QByteArray("GB18030") << QByteArray("\r\n")
                                  << false << false;
    QTest::addRow("LRC GBK") << 4 << 0 << "out" << "out.lrc" << QByteArray("GBK") << QByteArray("[00:01.00]")
                             << false << false;
}

void TestExport::exportFile()
{
    QFETCH(int, format);
    QFETCH(int, encoding);
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, marker);
    QFETCH(bool, remembersPath);
    QFETCH(bool, remembersFolder);

    const QString target = m_folder + QLatin1Char('/') + written;
    // Removed first, so that the bytes read below can only come from this export.
    QFile::remove(target);
    QPointer<SrtSaveWidget> w = showSaveWidget(format, encoding);
    FakeDialogs dialogs({m_folder + QLatin1Char('/') + answer});

    w->slot_clickSaveButton();

    // The window going away is the sign that the writing has ended; read any earlier, the file
    // could be missing or incomplete.
    QTRY_VERIFY(w.isNull());
    QCOMPARE(dialogs.asked.size(), 1);
    QCOMPARE(dialogs.asked[0].kind, QStringLiteral("saveFile"));
    QCOMPARE(dialogs.asked[0].caption, QStringLiteral("保存字幕"));
    const QByteArray bytes = readFileBytes(target);
    // The texts are searched for as bytes in the expected codec. For the other encodings the UTF-8
    // form must also be absent, which shows that the choice in the window was followed.
    QTextCodec *textCodec = QTextCodec::codecForName(codec);
    QVERIFY(bytes.contains(textCodec->fromUnicode(QStringLiteral("你好"))));
    QVERIFY(bytes.contains(textCodec->fromUnicode(QStringLiteral("世界"))));
    if (codec != "UTF-8")
        QVERIFY(!bytes.contains(QStringLiteral("你好").toUtf8()));
    QVERIFY2(bytes.contains(marker), bytes.constData());
    // A format that does not remember its path must leave the global empty, as init set it.
    QCOMPARE(g_exportSrtPath, remembersPath ? target : QString());
    QCOMPARE(g_folderPath, remembersFolder ? m_folder : QStringLiteral("/initial"));
    // The stored setting has to match the global in both cases, changed or not.
    QCOMPARE(getConfigValue(kFolderKey), g_folderPath);
}

void TestExport::suggestedName_data()
{
    // The suggestion comes from the first path that is set: the last export, then the media, then
    // the script. The name is cut at its first dot and gets the suffix of the format, so "a.b.srt"
    // becomes "a.ass" and "lecture.part1.mp4" becomes "lecture.lrc".
    QTest::addColumn<QString>("exportPath");
    QTest::addColumn<QString>("mediaPath");
    QTest::addColumn<QString>("textPath");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("suggested");
    QTest::addRow("export path, SubRip") << "w/a.b.srt" << "m/v.mp4" << "t/s.txt" << 0 << "w/a.srt";
    QTest::addRow("export path, ASS") << "w/a.b.srt" << "m/v.mp4" << "t/s.txt" << 1 << "w/a.ass";
    QTest::addRow("media path, LRC") << "" << "m/lecture.part1.mp4" << "t/s.txt" << 4 << "m/lecture.lrc";
    QTest::addRow("script path, WebVTT") << "" << "" << "t/讲稿.txt" << 2 << "t/讲稿.vtt";
}

// Cancelling the save dialog leaves the export window open and changes nothing.
void TestExport::suggestedName()
{
    QFETCH(QString, exportPath);
    QFETCH(QString, mediaPath);
    QFETCH(QString, textPath);
    QFETCH(int, format);
    QFETCH(QString, suggested);
    for (const char *sub : {"w", "m", "t"})
        QVERIFY(QDir().mkpath(m_root.filePath(QLatin1String(sub))));
    // An empty path has to stay empty: filePath would turn it into the root folder, and it would
    // then count as a path that is set.
    const auto inRoot = [this](const QString &p) { return p.isEmpty() ? p : m_root.filePath(p); };
    g_exportSrtPath = inRoot(exportPath);
    g_mediaPath = inRoot(mediaPath);
    g_textPath = inRoot(textPath);

    QPointer<SrtSaveWidget> w = showSaveWidget(format);
    // No answer is prepared, so the save dialog returns as if cancelled.
    FakeDialogs dialogs;
    w->slot_clickSaveButton();

    QCOMPARE(dialogs.asked.size(), 1);
    QCOMPARE(dialogs.asked[0].kind, QStringLiteral("saveFile"));
    QCOMPARE(dialogs.asked[0].start, m_root.filePath(suggested));
    QVERIFY(!w.isNull());
    QVERIFY(w->isVisible());
    QCOMPARE(child<QComboBox>(w, "comboBox_fileformat")->currentIndex(), format);
    QCOMPARE(g_exportSrtPath, inRoot(exportPath));
    QCOMPARE(g_folderPath, QStringLiteral("/initial"));
    delete w.data();
}

void TestExport::failedExport_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("answer");
    // The process may run as root: /proc refuses new files to everyone.
    QTest::addRow("folder not writable") << 0 << "/proc/out";
    // The @ is replaced by the output folder in the test, since that path is not fixed. "taken"
    // has no suffix, so the export adds one and arrives at a name that is already a folder.
    QTest::addRow("path is a folder, SubRip") << 0 << "@/taken";
    QTest::addRow("path is a folder, WebVTT") << 2 << "@/taken";
    QTest::addRow("path is a folder, LRC") << 4 << "@/taken";
    // Small enough to sit in the write buffer until the last flush.
    QTest::addRow("full disk, SubRip") << 0 << "@/full.srt";
    QTest::addRow("full disk, WebVTT") << 2 << "@/full.vtt";
}

void TestExport::failedExport()
{
    QFETCH(int, format);
    QFETCH(QString, answer);
    answer.replace(QLatin1Char('@'), m_folder);
    // One folder for each suffix the "taken" rows can end in: .srt, .vtt and .lrc.
    for (const char *ext : {".srt", ".vtt", ".lrc"})
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/taken") + QLatin1String(ext)));
    g_exportSrtPath = m_folder + QStringLiteral("/before.srt");

    QPointer<SrtSaveWidget> w = showSaveWidget(format);
    FakeDialogs dialogs({answer});
    const bool fullDisk = answer.contains(QLatin1String("/full."));
    const QByteArray old = "old\r\n";
    if (fullDisk) {
        // An older file of 5 bytes is put in place before the limit applies. It must survive the
        // failed export unchanged, neither cut short nor partly overwritten.
        QFile file(answer);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
    }
    {
        // With 16 bytes a single SubRip timing line, 31 bytes with its line end, is already too
        // long, so the write has to fail. The other rows run without a limit and fail because of
        // their path.
        FileSizeLimit limit(fullDisk ? 16 : RLIM_INFINITY);
        w->slot_clickSaveButton();
        // The file is written on a thread: the limit holds until it is done.
        QTRY_VERIFY(!dialogs.questionsSeen().isEmpty());
    }
    if (fullDisk)
        QCOMPARE(readFileBytes(answer), old);

    QCOMPARE(dialogs.count(QStringLiteral("saveFile")), 1);
    QCOMPARE(dialogs.questionsSeen(), QStringList{QStringLiteral("提示|字幕导出失败！")});
    // A failed export must leave no trace: the remembered path, the folder and the setting keep
    // their earlier values, and the window stays open for another try.
    QCOMPARE(g_exportSrtPath, m_folder + QStringLiteral("/before.srt"));
    QCOMPARE(g_folderPath, QStringLiteral("/initial"));
    QCOMPARE(getConfigValue(kFolderKey), QStringLiteral("/initial"));
    QVERIFY(!w.isNull());
    delete w.data();
}

// A line GBK (or Big5) cannot hold is never written as "?": the user is told
// which line and exports in UTF-8 instead, or not at all.
void TestExport::lineBeyondChosenEncoding_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QByteArray>("codec");  // empty: nothing written
    // The message counts lines from 1. The first entry fits into GBK and the second holds the
    // difficult text, hence 2.
    const QString gbk = QStringLiteral("第2行含有GBK编码无法保存的字符。\n确认后改用UTF-8编码导出，取消则不导出。");
    QTest::addRow("SubRip GBK, UTF-8 taken") << 0 << 0 << Reply::Ok << gbk << QByteArray("UTF-8");
    QTest::addRow("text GBK, cancelled") << 3 << 0 << Reply::Cancel << gbk << QByteArray();
    QTest::addRow("LRC GBK, dismissed") << 4 << 0 << Reply::Dismissed << gbk << QByteArray();
    QTest::addRow("SubRip Big5") << 0 << 2 << Reply::Ok
                                 << QStringLiteral("第2行含有Big5编码无法保存的字符。\n确认后改用UTF-8编码导出，取消则不导出。")
                                 << QByteArray("UTF-8");
    // GB18030 covers the whole of Unicode, so unlike GBK it takes the same line without a
    // question. An empty question column means that none may appear, and the reply then goes
    // unused.
    QTest::addRow("SubRip GB18030 holds it") << 0 << 1 << Reply::Ok << QString() << QByteArray("GB18030");
    QTest::addRow("SubRip UTF-8 holds it") << 0 << 3 << Reply::Ok << QString() << QByteArray("UTF-8");
    QTest::addRow("WebVTT holds it") << 2 << -1 << Reply::Ok << QString() << QByteArray("UTF-8");
}

// The question comes after the file is chosen: taking UTF-8 writes the file
// the user chose, not the stale suggestion, and asks for no second file.
void TestExport::lineBeyondChosenEncoding()
{
    QFETCH(int, format);
    QFETCH(int, encoding);
    QFETCH(Reply, reply);
    QFETCH(QString, question);
    QFETCH(QByteArray, codec);
    // The emoji and the rare ideograph lie outside the basic plane and take two UTF-16 units each
    // in a QString; the German, Spanish and Korean letters take one but are missing from GBK too.
    // Both kinds have to be noticed and later written whole.
    const QString beyond = QStringLiteral("表情😀 𪚥 ß ñ 한국어");
    g_srtEntries = {entrySeconds(1.0, 2.5, QStringLiteral("你好")), entrySeconds(3.0, 4.0, beyond)};
    // The last export's path feeds the suggestion in the dialog, but the answer below names
    // another file, so nothing may appear here.
    const QString stale = m_folder + QStringLiteral("/e.srt");
    g_exportSrtPath = stale;
    QFile::remove(stale);
    // ".out" is not a suffix of the format, so it is kept and the real one added: "beyond.out"
    // becomes "beyond.out.srt".
    const QString target = m_folder + QStringLiteral("/beyond.out");
    const QString extension = format == 2 ? QStringLiteral(".vtt")
                              : format == 3 ? QStringLiteral(".txt")
                              : format == 4 ? QStringLiteral(".lrc")
                                            : QStringLiteral(".srt");
    const QString written = target + extension;
    QFile::remove(written);

    QPointer<SrtSaveWidget> w = showSaveWidget(format, encoding);
    // This test sends a mouse event to the button instead of calling the slot, so the window is
    // brought up on the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    FakeDialogs dialogs({target});
    dialogs.replies = {reply};
    QTest::mouseClick(child<QPushButton>(w, "pushButton_Save"), Qt::LeftButton);

    QCOMPARE(dialogs.count(QStringLiteral("saveFile")), 1);
    QCOMPARE(dialogs.asked.first().kind, QStringLiteral("saveFile"));
    QCOMPARE(dialogs.asked.first().start, m_folder + QStringLiteral("/e") + extension);
    QCOMPARE(dialogs.questionTexts(), question.isEmpty() ? QStringList() : QStringList{question});
    QVERIFY(!QFile::exists(stale));
    // The user backed out: no file is written, the earlier path is kept and the window stays open.
    // Nothing was started, so there is nothing to wait for.
    if (codec.isEmpty()) {
        QVERIFY(!QFile::exists(written));
        QCOMPARE(g_exportSrtPath, stale);
        QVERIFY(!w.isNull());
        QVERIFY(w->isVisible());
        delete w.data();
        return;
    }
    QTRY_VERIFY(w.isNull());
    const QByteArray bytes = readFileBytes(written);
    // Checked in both directions: the encoded text is found in the file, and decoding the file
    // gives the text back. The search for a question mark then rules out replaced characters.
    QTextCodec *textCodec = QTextCodec::codecForName(codec);
    QVERIFY2(bytes.contains(textCodec->fromUnicode(beyond)), bytes.constData());
    QVERIFY(textCodec->toUnicode(bytes).contains(beyond));
    QVERIFY(!bytes.contains('?'));
    if (format == 0)
        QCOMPARE(g_exportSrtPath, written);
}

// The file holds the lines as they were at 保存, whatever the list becomes
// while it is written; until then the window stays, its buttons off.
void TestExport::writesLinesOfTheClick()
{
    SrtEntryList lines;
    for (int i = 0; i < 2000; ++i)
        lines.append(entrySeconds(i * 2.0, i * 2.0 + 1.5, QStringLiteral("第%1句").arg(i + 1)));
    g_srtEntries = lines;
    const QString target = m_folder + QStringLiteral("/click.srt");
    QPointer<SrtSaveWidget> w = showSaveWidget(0, 3);
    FakeDialogs dialogs({target});

    w->slot_clickSaveButton();
    // The list is replaced straight after the click, with no event loop in between. The export
    // must therefore hold its own copy of the lines, or this text would turn up in the file.
    g_srtEntries = {entrySeconds(1.0, 2.0, QStringLiteral("保存后改的"))};
    QVERIFY(!child<QPushButton>(w, "pushButton_Save")->isEnabled());
    QVERIFY(!child<QPushButton>(w, "pushButton_Cancel")->isEnabled());
    // A request to close has to be refused while the file is being written; the window goes away
    // by itself when the export is done.
    w->close();
    QVERIFY(!w.isNull() && w->isVisible());

    QTRY_VERIFY(w.isNull());
    const QByteArray bytes = readFileBytes(target);
    QVERIFY(bytes.startsWith("1\r\n00:00:00,000 --> 00:00:01,500\r\n"));
    // Entry i starts at 2i seconds, so the last one, i = 1999, starts at 3998 s, which is 1 h 6
    // min 38 s, and ends 1.5 s later. Finding it under number 2000 shows that the file was written
    // to its end.
    QVERIFY(bytes.contains(QStringLiteral("2000\r\n01:06:38,000 --> 01:06:39,500\r\n第2000句\r\n").toUtf8()));
    QVERIFY(!bytes.contains(QStringLiteral("保存后改的").toUtf8()));
    QCOMPARE(g_exportSrtPath, target);
}

// The form was laid out for another font: each line of the hint must fit
// the label in the CJK font in use.
void TestExport::hintShownWhole()
{
    // A local object, so it must not be closed here: the window has WA_DeleteOnClose set, and
    // closing would delete something that lives on the stack.
    SrtSaveWidget w(nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *hint = w.findChild<QLabel *>(QStringLiteral("label_3"));
    QVERIFY(hint);
    const QStringList lines = hint->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    // Pins the place of the line break, since the widths below are measured line by line and hold
    // only for this split.
    QVERIFY(lines.first().endsWith(QStringLiteral("则固")));
    const QFontMetrics metrics(hint->font());
    // The area inside the label's frame, which is the room left for the text.
    const QRect room = hint->contentsRect();
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= room.width(), qPrintable(line));
    // lineSpacing includes the gap between lines, so two lines need twice that height.
    QVERIFY(metrics.lineSpacing() * lines.size() <= room.height());
    // The label's corner is converted to window coordinates, which also works if it sits inside
    // another child. This catches a label that is large enough for its text but reaches past the
    // edge of the window.
    QVERIFY(w.rect().contains(QRect(hint->mapTo(&w, QPoint()), hint->size())));
}

QTEST_MAIN(TestExport)
#include "test_export.moc"
