/*
 * Checks the subtitle writers byte by byte and the readers by a short text form of the entries
 * they produce, in which times are plain milliseconds. Table slots ending in _data feed the slot
 * of the same name, and writeFormat lets one test body serve five formats. Where ffmpeg or ffprobe
 * is installed, it acts as an independent reader: one test compares how both sides read foreign
 * SubRip files, another has ffmpeg read back what the writers made. Entry texts are held as bytes
 * in the local encoding, so expectations are converted with toLocalText and fromLocalText. All
 * files go to one temporary folder shared by the tests.
 */
#include "localcodec.h"
#include "platformpaths.h"
#include "rowcommands.h"
#include "srtfixtures.h"
#include "subtitleformats.h"
#include "testbytes.h"
#include "testenv.h"
#include "testskip.h"
#include "textencoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// "index,second start-end text" per entry, line breaks shown as '|'.
QString describe(const SrtEntryList &entries)
{
    QStringList parts;
    for (const SrtEntry &e : entries) {
        // The text goes in last, so a "%1" inside it is not taken for a place still to be filled.
        // An entry with index 7, second index 3, 1000 to 2000 ms and text A gives "7,3 1000-2000
        // A".
        parts << QStringLiteral("%1,%2 %3-%4 %5")
                     .arg(e.index).arg(e.secondIndex)
                     .arg(timeToMilliseconds(e.start)).arg(timeToMilliseconds(e.end))
                     .arg(fromLocalText(e.text).replace(QLatin1Char('\n'), QLatin1Char('|')));
    }
    return parts.join(QStringLiteral("; "));
}

QByteArray readAll(const QString &path)
{
    return readFileBytes(path, "<missing>");
}

// Everything an ASS file holds before its first Dialogue line, and the whole file for an empty
// list. The six bytes in the title are UTF-8 for the title writeFormat passes, so the two must
// change together.
const QByteArray AssHeader =
    "[Script Info]\r\n; This is an Advanced Sub Station Alpha v4+ script.\r\nTitle: "
    "\xE6\xA0\x87\xE9\xA2\x98"
    "\r\nScriptType: v4.00+\r\nCollisions: Normal\r\nPlayDepth: 0\r\n\r\n[V4+ Styles]\r\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
    "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
    "Style: Default, Arial, 20, &H00FFFFFF, &H0300FFFF, &H00000000, &H02000000, 0, 0, 0, 0, 100, "
    "100, 0, 0, 1, 2, 1, 2, 10, 10, 10, 1\r\n\r\n[Events]\r\n"
    "Format: Layer, Start, End, Style, Actor, MarginL, MarginR, MarginV, Effect, Text\r\n";

// Writes entries in one of the five formats; true when the writer succeeded.
bool writeFormat(const QString &format, const SrtEntryList &entries, const QString &path,
                 const QByteArray &codec)
{
    // The three export functions return true on success and take the codec.
    if (format == QLatin1String("srt"))
        return exportSrtFile(entries, path, codec);
    if (format == QLatin1String("txt"))
        return exportTxtFile(entries, path, codec);
    if (format == QLatin1String("lrc"))
        return exportLrcFile(entries, path, codec);
    // The ASS and WebVTT writers return 0 on success, hence the comparison, and get no codec:
    // their rows expect UTF-8.
    if (format == QLatin1String("ass"))
        return writeAssFile(path, entries, QStringLiteral("标题")) == 0;
    // Any name not matched above ends up here, so a mistyped format is written as WebVTT.
    return writeVttFile(path, entries) == 0;
}

// The packets ffmpeg's SubRip demuxer reads from a file, as "start-end text"
// with lines joined by '|'. Lines holding only blanks are left out: the
// demuxer keeps them as text, the program takes them for separators.
QStringList ffmpegSubRipBlocks(const QString &file)
{
    QProcess probe;
    // The demuxer is forced with -f srt, so ffprobe does not choose one by looking at the content.
    // The texts come only with -show_data, as a hex dump inside the JSON.
    probe.start(ffprobeProgram(), {"-v", "error", "-f", "srt", "-i", file, "-show_packets", "-show_data",
                                   "-of", "json"});
    // A failure becomes a list with one marker. It differs from the marker of programSubRipBlocks,
    // so two failing sides never compare equal.
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return {QStringLiteral("<ffprobe failed>")};
    QStringList blocks;
    const QJsonArray packets = QJsonDocument::fromJson(probe.readAllStandardOutput())["packets"].toArray();
    for (const QJsonValue &packet : packets) {
        // A dump line holds up to 16 bytes. The first 10 characters are the offset, its colon and
        // a blank; the next 40 are 32 hex digits and 8 blanks. Cutting there keeps the ASCII
        // column out of the data: "4865 6c6c" gives the bytes of "Hell".
        QByteArray data;
        // Hex dump lines: "00000000: 4865 6c6c ...  ascii"
        for (const QString &dump : packet["data"].toString().split('\n', Qt::SkipEmptyParts))
            data += QByteArray::fromHex(dump.mid(10, 40).remove(' ').toLatin1());
        QList<QByteArray> lines = data.split('\n');
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QByteArray &l) { return l.trimmed().isEmpty(); }),
                    lines.end());
        // SubRip packets are timed in milliseconds and carry a duration instead of an end. A cue
        // from 1000 to 2500 arrives as pts 1000 and duration 1500.
        const qint64 start = packet["pts"].toVariant().toLongLong();
        const qint64 end = start + packet["duration"].toVariant().toLongLong();
        // Latin-1 maps each byte to one character, so the comparison with programSubRipBlocks is
        // one of bytes, whatever encoding the file has.
        blocks << QStringLiteral("%1-%2 %3").arg(start).arg(end).arg(QString::fromLatin1(lines.join('|')));
    }
    return blocks;
}

QStringList programSubRipBlocks(const QString &file)
{
    SrtEntryList entries;
    // Only 1 means that the file was read; a missing file gives 0, as roundTrip checks.
    if (loadResultFile(file, entries) != 1)
        return {QStringLiteral("<unreadable>")};
    QStringList blocks;
    // Same form as the ffprobe side, so the lists can be compared directly. The text is copied
    // first because replace() changes the array it is called on and the entry is const.
    for (const SrtEntry &e : entries)
        blocks << QStringLiteral("%1-%2 %3")
                      .arg(timeToMilliseconds(e.start))
                      .arg(timeToMilliseconds(e.end))
                      .arg(QString::fromLatin1(QByteArray(e.text).replace('\n', '|')));
    return blocks;
}

} // namespace

class TestFormats final : public QObject
{
    Q_OBJECT

private:
    // The folder and all files in it are removed with the test object. Tests that use the same
    // file name overwrite it, so each one writes its file before reading it.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        // QtTest calls this slot before the others and runs none of them if it fails, so they can
        // rely on the folder.
        initTestFolders();
        QVERIFY(m_dir.isValid());
    }

    void writerBytes_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QByteArray>("expected");
        // Each codec with the bytes it must give for the two characters of the entry written in
        // writerBytes. GBK and GB18030 agree on these.
        const QList<QPair<QByteArray, QByteArray>> codecs = {
            {"GBK", "\xD6\xD0\xCE\xC4"},
            {"GB18030", "\xD6\xD0\xCE\xC4"},
            {"Big5", "\xA4\xA4\xA4\xE5"},
            {"UTF-8", "\xE4\xB8\xAD\xE6\x96\x87"},
        };
        for (const auto &codec : codecs) {
            const QByteArray &t = codec.second;
            // The entry's start of 3723456 ms is 1 h 2 min 3 s 456 ms, its end of 3725000 ms is 1
            // h 2 min 5 s. A block is its number, counted from 1, the time line, the text and a
            // blank line.
            QTest::addRow("srt %s", codec.first.constData())
                << "srt" << codec.first << false
                << QByteArray("1\r\n01:02:03,456 --> 01:02:05,000\r\n" + t + "\r\n\r\n");
            QTest::addRow("txt %s", codec.first.constData())
                << "txt" << codec.first << false << QByteArray(t + "\r\n");
            // An LRC line carries only the start, in minutes, seconds and hundredths. The
            // milliseconds are cut, not rounded: 456 becomes 45.
            QTest::addRow("lrc %s", codec.first.constData())
                << "lrc" << codec.first << false << QByteArray("[02:03.45]" + t + "\r\n");
            // For these three formats an empty list still succeeds and gives a file of zero bytes.
            // ASS and WebVTT keep their headers, as the rows further down expect.
            for (const char *format : {"srt", "txt", "lrc"})
                QTest::addRow("%s %s empty", format, codec.first.constData())
                    << format << codec.first << true << QByteArray();
        }
        const QByteArray utf8 = "\xE4\xB8\xAD\xE6\x96\x87";
        // ASS times have an hour without a leading zero and hundredths cut from the milliseconds.
        // The codec column stays empty because writeFormat does not use it for this format.
        QTest::addRow("ass") << "ass" << QByteArray() << false
                             << AssHeader + "Dialogue: 0,1:02:03.45,1:02:05.00,Default,,0,0,0,,"
                                    + utf8 + "\r\n";
        QTest::addRow("ass empty") << "ass" << QByteArray() << true << AssHeader;
        QTest::addRow("vtt") << "vtt" << QByteArray() << false
                             << "WEBVTT\r\n\r\n01:02:03.456 --> 01:02:05.000\r\n" + utf8
                                    + "\r\n\r\n";
        QTest::addRow("vtt empty") << "vtt" << QByteArray() << true << QByteArray("WEBVTT\r\n\r\n");
    }
    void writerBytes()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, codec);
        QFETCH(bool, empty);
        QFETCH(QByteArray, expected);
        SrtEntryList entries;
        if (!empty)
            entries << entryMs(3723456, 3725000, QStringLiteral("中文"));
        const QString out = path(QStringLiteral("bytes.") + format);
        QFile old(out);  // an older, longer file is replaced
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 4096 bytes are more than any expected content, so a writer that did not truncate the
        // file would leave a tail of x.
        old.write(QByteArray(4096, 'x'));
        // Closing flushes the x bytes now; written later, they could land on top of the writer's
        // output.
        old.close();
        QVERIFY(writeFormat(format, entries, out, codec));
        QCOMPARE(readAll(out), expected);
    }

    void multiLineAndTimes_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("expected");
        // The line break at the end of the first text adds no line of its own. The second entry
        // has no text but still gets its number, time line, an empty text line and the blank line
        // after the block.
        QTest::addRow("srt") << "srt"
                             << QByteArray("1\r\n100:00:00,007 --> 100:00:01,000\r\nA\r\nB\r\n\r\n"
                                           "2\r\n00:00:02,000 --> 00:00:03,000\r\n\r\n\r\n");
        // The last line end is the empty text of the second entry, not a separator: a text file
        // has one after no entry.
        QTest::addRow("txt") << "txt" << QByteArray("A\r\nB\r\n\r\n");
        // An LRC entry must stay on one line, so its line break turns into a blank. The 7 ms of
        // the start vanish in the hundredths.
        QTest::addRow("lrc") << "lrc" << QByteArray("[00:00.00]A B\r\n[00:02.00]\r\n");
        // A Dialogue line cannot hold a real line break either; ASS writes it as \N inside the
        // text.
        QTest::addRow("ass") << "ass"
                             << AssHeader
                                    + "Dialogue: 0,100:00:00.00,100:00:01.00,Default,,0,0,0,,A\\NB\r\n"
                                      "Dialogue: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,\r\n";
        QTest::addRow("vtt") << "vtt"
                             << QByteArray("WEBVTT\r\n\r\n100:00:00.007 --> 100:00:01.000\r\nA\r\nB\r\n\r\n"
                                           "00:00:02.000 --> 00:00:03.000\r\n\r\n\r\n");
    }
    void multiLineAndTimes()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, expected);
        // 360000007 ms is 100 hours and 7 ms, which needs a third hour digit. The first entry also
        // starts later than the second: the writers keep the order of the list and do not sort by
        // time. Its text mixes both kinds of line end, which must come out alike.
        const SrtEntryList entries = {entryMs(360000007, 360001000, QStringLiteral("A\r\nB\n")),
                                      entryMs(2000, 3000, QString())};
        const QString out = path(QStringLiteral("multi.") + format);
        QVERIFY(writeFormat(format, entries, out, "UTF-8"));
        QCOMPARE(readAll(out), expected);
    }

    // A text with bytes GB18030 does not map goes the codec's way (each
    // broken sequence one replacement character), with the rest of the file.
    void brokenTextInUtf8Export()
    {
        SrtEntryList entries = {entryMs(0, 1000, QStringLiteral("中文")), entryMs(1000, 2000, QString()),
                                entryMs(2000, 3000, QStringLiteral("😀"))};
        // The bytes are set directly, since no QString could be converted into them. 0x81 opens a
        // two-byte sequence that a line feed cannot complete, and 0xFF opens none. The literal is
        // split because c is a hex digit and would otherwise become part of the escape.
        entries[1].text = QByteArray("a\x81\nb\xFF" "c");
        // The whole file as it would look in the local encoding. Decoding it in one go gives the
        // expected result, so the valid entries before and after the broken one must come through
        // unharmed.
        const QByteArray local = "1\r\n00:00:00,000 --> 00:00:01,000\r\n" + toLocalText(QStringLiteral("中文"))
                                 + "\r\n\r\n2\r\n00:00:01,000 --> 00:00:02,000\r\na\x81\r\nb\xFF" "c\r\n\r\n"
                                   "3\r\n00:00:02,000 --> 00:00:03,000\r\n" + toLocalText(QStringLiteral("😀"))
                                 + "\r\n\r\n";
        const QString out = path(QStringLiteral("broken.srt"));
        QVERIFY(exportSrtFile(entries, out, "UTF-8"));
        QCOMPARE(readAll(out), fromLocalText(local).toUtf8());
        // Guards the comparison above: without a replacement character in the output, the broken
        // bytes would not have been exercised.
        QVERIFY(readAll(out).contains("\xEF\xBF\xBD"));
    }

    // The same far into a long file, after pieces of it went out already.
    void brokenTextFarIntoLongUtf8Export()
    {
        SrtEntryList entries;
        // An entry takes about 50 bytes, so the file grows to about 1 MB and entry 15000 lies
        // roughly three quarters into it.
        for (int i = 0; i < 20000; ++i)
            entries << entryMs(i * 1000, i * 1000 + 900, QStringLiteral("第%1行").arg(i));
        // Copied before the change, so the two lists differ in one text only.
        SrtEntryList replaced = entries;
        entries[15000].text = QByteArray("a\xFF" "b");
        // U+FFFD has a code of its own in GB18030, so this list holds no broken bytes and its
        // export can serve as the expectation for the other.
        replaced[15000].text = toLocalText(QStringLiteral("a\uFFFDb"));
        const QString out = path(QStringLiteral("broken-long.srt"));
        const QString expected = path(QStringLiteral("replaced-long.srt"));
        QVERIFY(exportSrtFile(entries, out, "UTF-8"));
        QVERIFY(exportSrtFile(replaced, expected, "UTF-8"));
        // Keeps the test meaningful: a much shorter file might be written in a single piece.
        QVERIFY(readAll(out).size() > 512 * 1024);
        QVERIFY(readAll(out) == readAll(expected));
    }

    // The time line is written as "%02d:%02d:%02d,%03d --> ..." prints it,
    // for every value a field can hold.
    void timeLineAsPrintfWrites()
    {
        // The counter is an int because an int16_t could not go past 32767 and the loop would not
        // end.
        for (int value = -32768; value <= 32767; ++value) {
            SrtTime start;
            start.hour = start.minute = start.second = start.millisecond = int16_t(value);
            SrtTime end;
            // The end differs from the start, so mixed-up fields show. Its minute and second are
            // not set and are expected as 0. A value of -5 gives "-5:-5:-5,-05 --> 00:00:00,-05",
            // since the sign counts towards the width and -5 / 7 is 0.
            end.millisecond = int16_t(value);
            end.hour = int16_t(value / 7);
            // Large enough for any value: a field takes at most six characters, as in -32768, and
            // eight fields with their separators stay below 64.
            char expected[128];
            const int n = std::snprintf(expected, sizeof expected, "%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d",
                                        value, value, value, value, end.hour, 0, 0, value);
            QCOMPARE(srtTimeLine(start, end), QByteArray(expected, n));
        }
    }

    void writerFailures()
    {
        const SrtEntryList entries = {entryMs(0, 1000, QStringLiteral("A"))};
        // The parent folder does not exist, so the file cannot be opened. Each writer has to
        // report that through its return value.
        const QString missing = path(QStringLiteral("no-such-folder/out"));
        for (const char *format : {"srt", "txt", "lrc", "ass", "vtt"})
            QVERIFY2(!writeFormat(QLatin1String(format), entries, missing, "UTF-8"), format);
        // An unknown codec must fail without leaving a file behind, not even an empty one.
        QVERIFY(!exportSrtFile(entries, path(QStringLiteral("codec.srt")), "NO-SUCH-CODEC"));
        QVERIFY(!QFile::exists(path(QStringLiteral("codec.srt"))));
    }

    void parseSrtTime_data()
    {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QString>("time");
        QTest::addRow("full") << QByteArray("01:02:03,456") << "01:02:03,456";
        // Digits after the comma count as a plain number of milliseconds, not as a decimal
        // fraction: "5" is 5 ms, not 500.
        QTest::addRow("short ms") << QByteArray("00:00:01,5") << "00:00:01,005";
        QTest::addRow("single digits") << QByteArray("1:2:3,4") << "01:02:03,004";
        // Only a comma leads to the milliseconds. At the dot reading stops, and what was read so
        // far, one second, is kept.
        QTest::addRow("dot stops") << QByteArray("00:00:01.500") << "00:00:01,000";
        QTest::addRow("empty") << QByteArray() << "00:00:00,000";
    }
    void parseSrtTime()
    {
        QFETCH(QByteArray, word);
        QFETCH(QString, time);
        QCOMPARE(timeToString(::parseSrtTime(word)), time);
    }

    void reader_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("withSecond");
        QTest::addColumn<QString>("expected");
        const QByteArray two = "1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
                               "2\n00:00:03,000 --> 00:00:04,500\nB\n\n";
        const QString twoRead = QStringLiteral("1,0 1000-2000 A; 2,0 3000-4500 B");
        QTest::addRow("plain") << two << false << twoRead;
        // Takes off both final line feeds, so the text ends right after B and the last block has
        // to be stored at the end of the input.
        QTest::addRow("no final blank line") << two.chopped(2) << false << twoRead;
        QTest::addRow("crlf") << QByteArray(two).replace("\n", "\r\n") << false << twoRead;
        QTest::addRow("bom") << QByteArray("\xEF\xBB\xBF") + two << false << twoRead;
        // The same bytes are read twice: with the flag on, the number after the comma becomes the
        // second index; with it off, that index stays 0.
        QTest::addRow("index 7,3 flag on")
            << QByteArray("7,3\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n") << true
            << "7,3 1000-2000 A";
        QTest::addRow("index 7,3 flag off")
            << QByteArray("7,3\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n") << false
            << "7,0 1000-2000 A";
        // A block without text gives no entry, and the next one keeps the number from the file, 2,
        // instead of being renumbered.
        QTest::addRow("empty text dropped")
            << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\n\r\n\r\n" "2\r\n00:00:03,000 --> "
                          "00:00:04,000\r\nB\r\n\r\n")
            << false << "2,0 3000-4000 B";
        QTest::addRow("multi-line blocks stay in step")
            << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\nB\r\nC\r\n\r\n"
                          "2\r\n00:00:03,000 --> 00:00:04,000\r\nD\r\n")
            << false << "1,0 1000-2000 A|B|C; 2,0 3000-4000 D";
        QTest::addRow("extra blank lines")
            << QByteArray("\r\n1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n\r\n\r\n"
                          "2\r\n00:00:03,000 --> 00:00:04,000\r\nB\r\n\r\n\r\n")
            << false << "1,0 1000-2000 A; 2,0 3000-4000 B";
        // With no blanks around the arrow only the start is read; the end stays 0 and the entry is
        // kept.
        QTest::addRow("arrow without blanks")
            << QByteArray("3\n00:00:01,000-->00:00:02,000\nA\n") << false << "3,0 1000-0 A";
        // A number line that cannot be read gives index 0 and does not cost the block.
        QTest::addRow("garbage index") << QByteArray("x\n00:00:01,000 --> 00:00:02,000\nA\n")
                                       << false << "0,0 1000-2000 A";
        QTest::addRow("truncated block") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n")
                                         << false << "";
    }
    void reader()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, withSecond);
        QFETCH(QString, expected);
        SrtEntryList entries;
        parseResultText(text, entries, withSecond);
        QCOMPARE(describe(entries), expected);
    }

    // Files from other programs and editors read into the blocks ffmpeg reads.
    void subRipReadAsFfmpegReads_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The blocks hold traps for a reader: a text with leading and trailing blanks, and a text
        // line made only of digits. In the row without separators, "2024" is followed directly by
        // "4", and only the time line after the 4 shows which of them is a block number.
        const QByteArray blocks = "1\n00:00:01,000 --> 00:00:02,500\nFirst line\nsecond line\n\n"
                                  "2\n00:00:03,000 --> 00:00:04,000\n  Indented  \n\n"
                                  "3\n00:01:05,120 --> 01:00:00,001\nThe year\n2024\n\n"
                                  "4\n00:01:10,000 --> 00:01:11,000\nLast\n";
        // Works on a copy, so each row starts from the same blocks with plain line feeds.
        const auto lineEnds = [&](const char *end) { return QByteArray(blocks).replace("\n", end); };
        QTest::addRow("lf") << blocks;
        QTest::addRow("crlf") << lineEnds("\r\n");
        QTest::addRow("cr") << lineEnds("\r");
        QTest::addRow("cr cr lf") << lineEnds("\r\r\n");
        QTest::addRow("bom and leading blank lines") << "\xEF\xBB\xBF\r\n\r\n" + lineEnds("\r\n");
        // The separators are changed first, while they are still two line feeds in a row; after
        // the line ends are replaced, "\n\n" would no longer be found. Here it turns into "\n \t
        // \n" and then into "\r\n \t \r\n".
        QTest::addRow("separators with spaces and tabs")
            << QByteArray(blocks).replace("\n\n", "\n \t \n").replace("\n", "\r\n");
        QTest::addRow("separators with a tab, cr cr lf")
            << QByteArray(blocks).replace("\n\n", "\n\t\n").replace("\n", "\r\r\n");
        QTest::addRow("no separators") << QByteArray(blocks).replace("\n\n", "\n");
        QTest::addRow("extra separators") << QByteArray(blocks).replace("\n\n", "\n\n\n\n");
        // The second time line has a short arrow. As in the other rows, no result is given here:
        // what ffprobe reads is the expectation.
        QTest::addRow("malformed time line")
            << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
                          "2\r\n00:00:03,000 -> 00:00:04,000\r\nB\r\n\r\n"
                          "3\r\n00:00:05,000 --> 00:00:06,000\r\nC\r\n");
        QTest::addRow("block without text")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n");
        QTest::addRow("dot and no blanks around the arrow")
            << QByteArray("1\n00:00:01.500-->00:00:02.250\nA\n\n2\n0:0:3,5 --> 0:0:4,75 X1:1 X2:2\nB\n");
        QTest::addRow("lines before the first block")
            << QByteArray("Title\n\n1\n00:00:01,000 --> 00:00:02,000\nA\n");
    }
    void subRipReadAsFfmpegReads()
    {
        QFETCH(QByteArray, content);
        if (ffprobeProgram().isEmpty())
            SKIP_OR_FAIL("ffprobe is not installed");
        const QString file = path(QStringLiteral("peer-in.srt"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        const QStringList expected = ffmpegSubRipBlocks(file);
        // Two empty lists would be equal, so at least one block is required before comparing.
        QVERIFY(expected.size() >= 1);
        QCOMPARE(programSubRipBlocks(file), expected);
    }

    // The texts of a file read share one block: changing, merging or
    // splitting one entry leaves the others' bytes as they were.
    void readTextsStayApartInEdits()
    {
        // The parser adds to the list it is given, so this entry must still be first afterwards.
        SrtEntryList entries = {entryMs(0, 0, QStringLiteral("kept"))};
        parseSubRipText("1\r\n00:00:01,000 --> 00:00:02,000\r\n\xC4\xE3\r\nB\r\n\r\n"
                        "2\r\n00:00:03,000 --> 00:00:04,000\r\n2024\r\n\r\n"
                        "3\r\n00:00:05,000 --> 00:00:06,000\r\n\r\n"
                        "4\r\n00:00:07,000 --> 00:00:08,000\r\nD\r\n",
                        entries);
        // Block 3 has no text and is dropped, which puts the entry with index 4 right behind the
        // one with index 2. The line "2024" stays a text.
        QCOMPARE(describe(entries), QStringLiteral("0,0 0-0 kept; 1,0 1000-2000 你|B; 2,0 3000-4000 2024; "
                                                   "4,0 7000-8000 D"));
        QCOMPARE(entries.at(1).text, QByteArray("\xC4\xE3\nB"));
        entries[2].text = QByteArray("new");
        // Joins entries 0 and 1 with nothing in between: the result keeps the first index and
        // start and takes the second end, 2000. The list gets one shorter, so the text D moves
        // from position 3 to 2, where the split below expects it.
        QVERIFY(mergeWithNext(entries, 0));
        // The first part keeps index 4 and ends at 7500 ms; the second starts there and gets index
        // 0.
        QVERIFY(splitEntryAt(entries, 2, millisecondsToTime(7500), "D1", "D2"));
        QCOMPARE(describe(entries), QStringLiteral("0,0 0-2000 kept你|B; 2,0 3000-4000 new; 4,0 7000-7500 D1; "
                                                   "0,0 7500-8000 D2"));
        const QString out = path(QStringLiteral("edited.srt"));
        // The writer numbers blocks 1 to 4 by position. The stored indexes, now 0, 2, 4 and 0, do
        // not show in the file.
        QVERIFY(exportSrtFile(entries, out, "GBK"));
        QCOMPARE(readAll(out), QByteArray("1\r\n00:00:00,000 --> 00:00:02,000\r\nkept\xC4\xE3\r\nB\r\n\r\n"
                                          "2\r\n00:00:03,000 --> 00:00:04,000\r\nnew\r\n\r\n"
                                          "3\r\n00:00:07,000 --> 00:00:07,500\r\nD1\r\n\r\n"
                                          "4\r\n00:00:07,500 --> 00:00:08,000\r\nD2\r\n\r\n"));
    }

    void roundTrip()
    {
        // The entry without text is written as block 2 but dropped when read, so the indexes read
        // back are 1, 3 and 4.
        const SrtEntryList written = {entryMs(500, 1500, QStringLiteral("第一句")),
                                      entryMs(1500, 2000, QString()),
                                      entryMs(2000, 4250, QStringLiteral("第二句\n第二行")),
                                      entryMs(3600000, 3601000, QStringLiteral("Three"))};
        const QString out = path(QStringLiteral("round.srt"));
        QVERIFY(exportSrtFile(written, out, "GBK"));
        SrtEntryList read = {entryMs(0, 0, QStringLiteral("kept"))};
        QCOMPARE(loadResultFile(out, read), 1);
        QCOMPARE(describe(read), QStringLiteral("0,0 0-0 kept; 1,0 500-1500 第一句; "
                                                "3,0 2000-4250 第二句|第二行; 4,0 3600000-3601000 Three"));
        // A file that cannot be opened leaves the list as it was: still the kept entry and the
        // three that were read.
        QCOMPARE(loadResultFile(path(QStringLiteral("missing.srt")), read), 0);
        QCOMPARE(read.size(), 4);
        QVERIFY(!loadSubtitleResultFile(path(QStringLiteral("missing.srt")), read));
    }

    void scriptReader_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("tooLong");
        // One character more than a line may have before it is reported as too long; the row with
        // 25 marks the other side of the limit.
        const QString chars26 = QString(26, QChar(0x4E2D));
        QStringList spaced;
        for (int i = 0; i < 25; ++i)
            spaced << QStringLiteral("中");
        // Unlike the subtitle readers, this one turns an empty line into an entry, so line numbers
        // and entries stay in step.
        QTest::addRow("empty line kept") << toLocalText(QStringLiteral("一\r\n\r\n二\r\n"))
                                         << QStringList{"一", "", "二"} << false;
        QTest::addRow("no final line end") << QByteArray("a\nb") << QStringList{"a", "b"} << false;
        QTest::addRow("26 chinese") << toLocalText(chars26) << QStringList{chars26} << true;
        // Blanks and tabs do not count towards the limit: the line has 25 counted characters but
        // 51 in all. They stay in the text, even at its end.
        QTest::addRow("25 with spaces") << toLocalText(spaced.join(" ") + "\t ")
                                        << QStringList{spaced.join(" ") + "\t "} << false;
        QTest::addRow("bom skipped") << QByteArray("\xEF\xBB\xBF" "abc\r\n")
                                     << QStringList{"abc"} << false;
        QTest::addRow("empty file") << QByteArray() << QStringList() << false;
    }
    void scriptReader()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);
        QFETCH(bool, tooLong);
        const QString file = path(QStringLiteral("script.txt"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        // The old entry must be gone afterwards: script lines replace the list, while
        // loadResultFile adds to it.
        SrtEntryList entries = {entryMs(0, 1000, QStringLiteral("old"))};
        // The return value tells whether a line was too long, not whether the file was read.
        QCOMPARE(loadTextLines(file, entries), tooLong);
        QStringList read;
        for (const SrtEntry &e : entries) {
            read << fromLocalText(e.text);
            // Script lines have no times yet, so start and end are both expected to be 0.
            QCOMPARE(timeToMilliseconds(e.start) + timeToMilliseconds(e.end), int64_t(0));
        }
        QCOMPARE(read, lines);
    }

    void scriptReaderMissingFile()
    {
        SrtEntryList entries = {entryMs(0, 1000, QStringLiteral("old"))};
        // A missing file also gives false, as a script with no long line does, but the list is
        // emptied. A caller cannot tell the two apart by the return value.
        QVERIFY(!loadTextLines(path(QStringLiteral("none.txt")), entries));
        QVERIFY(entries.isEmpty());
    }

    // ffmpeg reads every written SubRip, WebVTT and ASS file back with the
    // same cues, times and texts.
    void ffmpegReadsWrittenFiles_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addRow("srt") << "srt";
        QTest::addRow("vtt") << "vtt";
        QTest::addRow("ass") << "ass";
    }
    void ffmpegReadsWrittenFiles()
    {
        QFETCH(QString, format);
        const QString ffmpeg = ffmpegProgram();
        if (ffmpeg.isEmpty())
            SKIP_OR_FAIL("ffmpeg is not installed");
        const SrtEntryList entries = {entryMs(1000, 2500, QStringLiteral("你好，世界")),
                                      entryMs(3000, 4000, QStringLiteral("Hello")),
                                      entryMs(4500, 6120, QStringLiteral("第一行\n第二行")),
                                      entryMs(7000, 8000, QStringLiteral("繁體中文")),
                                      entryMs(3600000, 3602340, QStringLiteral("一小时"))};
        const QString out = path(QStringLiteral("peer.") + format);
        QVERIFY(writeFormat(format, entries, out, "UTF-8"));

        QProcess process;
        // ffmpeg converts the file to SubRip on its standard output, so one parser can read the
        // result for all three formats.
        process.start(ffmpeg, {"-v", "error", "-i", out, "-f", "srt", "-"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        SrtEntryList read;
        parseResultText(process.readAllStandardOutput(), read, false);

        // Checked before the loop, which uses the same position in both lists.
        QCOMPARE(read.size(), entries.size());
        // ASS keeps hundredths only, so expected times are cut to a multiple of 10: 6125 would
        // become 6120. The other two formats keep each millisecond.
        const int precision = format == QLatin1String("ass") ? 10 : 1;
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(timeToMilliseconds(read[i].start),
                     timeToMilliseconds(entries[i].start) / precision * precision);
            QCOMPARE(timeToMilliseconds(read[i].end),
                     timeToMilliseconds(entries[i].end) / precision * precision);
            // ffmpeg turns the ASS style into <font> tags
            const QString text = QString::fromUtf8(read[i].text).remove(QRegularExpression("<[^>]*>"));
            // The two sides are decoded differently: ffmpeg's output is UTF-8 and the parser keeps
            // its bytes, while the entries written hold local text.
            QCOMPARE(text, fromLocalText(entries[i].text));
        }
    }
};

QTEST_GUILESS_MAIN(TestFormats)
#include "test_formats.moc"
