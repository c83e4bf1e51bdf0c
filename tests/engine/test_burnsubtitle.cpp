/*
 * Writes small files in several encodings to a temporary folder and checks what
 * inspectBurnSubtitle makes of them. A usable file gets no problem text and a charset, which is
 * empty for Unicode and plain ASCII. An unusable one gets a problem text, compared by its start
 * because more may follow.
 */
#include "burnsubtitle.h"
#include "testbytes.h"

#include <QTemporaryDir>
#include <QtTest>

// Which subtitle files can be burnt in, and what ffmpeg is told they are in.
class TestBurnSubtitle final : public QObject
{
    Q_OBJECT
private slots:
    void inspect_data();
    void inspect();
    void missingFile();
};

namespace {

const QString kCue = QStringLiteral("1\r\n00:00:00,000 --> 00:00:02,000\r\n中文字幕 ABC\r\n\r\n");

QByteArray utf16le(const QString &text)
{
    // FF FE marks little-endian UTF-16. utf16() gives the units in the host's byte order, so the
    // mark is right on little-endian machines; size() counts 16-bit units, hence two bytes for
    // each.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

} // namespace

void TestBurnSubtitle::inspect_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("problem");  // the start of it; empty: none
    const QString noSubtitles = QStringLiteral("字幕文件中没有可用的字幕");
    const QString unknownEncoding = QStringLiteral("无法识别字幕文件的编码");
    QTest::addRow("UTF-8") << "a.srt" << kCue.toUtf8() << "" << "";
    QTest::addRow("UTF-8 with its mark") << "a.srt" << "\xEF\xBB\xBF" + kCue.toUtf8() << "" << "";
    // GB18030 extends GBK, so its name serves for text in either.
    QTest::addRow("GBK, as the export writes it") << "a.srt" << gbk(kCue) << "GB18030" << "";
    QTest::addRow("plain ASCII") << "a.srt" << QByteArray("1\n00:00:00,000 --> 00:00:01,000\nhi\n") << ""
                                 << "";
    QTest::addRow("UTF-16 with its mark") << "a.srt" << utf16le(kCue) << "" << "";
    QTest::addRow("capital suffix") << "A.SRT" << gbk(kCue) << "GB18030" << "";
    QTest::addRow("ASS in GBK") << "a.ass"
                                << gbk("[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
                                       "Format: Layer, Start, End, Style, Text\n"
                                       "Dialogue: 0,0:00:00.00,0:00:02.00,Default,中文\n")
                                << "GB18030" << "";
    QTest::addRow("empty") << "a.srt" << QByteArray() << "" << noSubtitles;
    QTest::addRow("text without times") << "a.srt" << QByteArray("just a line\nanother\n") << "" << noSubtitles;
    QTest::addRow("ASS without dialogue") << "a.ass" << QByteArray("[Script Info]\n[Events]\n") << ""
                                          << noSubtitles;
    // Byte 81 opens a multi-byte character but 20 cannot follow it, so the bytes are neither UTF-8
    // nor GB18030. The charset column is not compared in rows with a problem.
    QTest::addRow("not GB18030 either") << "a.srt" << QByteArray("1\n00:00:00,000 --> 00:00:01,000\n\x81\x20\xFF\n")
                                        << "GB18030" << unknownEncoding;
    // The length is given because the first zero byte would otherwise end the data.
    QTest::addRow("binary") << "a.srt" << QByteArray("\x47\x00\x11\x10\x00\x00\xB0\x0D", 8) << ""
                            << unknownEncoding;
}

void TestBurnSubtitle::inspect()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, charset);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(writeFileBytes(path, bytes));
    const BurnSubtitle subtitle = inspectBurnSubtitle(path);
    // startsWith is true for an empty text whatever the problem says, so rows without a problem
    // need the isEmpty test.
    QVERIFY2(problem.isEmpty() ? subtitle.problem.isEmpty() : subtitle.problem.startsWith(problem),
             qPrintable(subtitle.problem));
    if (problem.isEmpty())
        QCOMPARE(subtitle.charset, charset);
}

void TestBurnSubtitle::missingFile()
{
    QTemporaryDir dir;
    const BurnSubtitle subtitle = inspectBurnSubtitle(dir.filePath(QStringLiteral("gone.srt")));
    QVERIFY(subtitle.problem.startsWith(QStringLiteral("无法读取字幕文件")));
}

QTEST_GUILESS_MAIN(TestBurnSubtitle)
#include "test_burnsubtitle.moc"
