#include "documentfile.h"
#include "localcodec.h"
#include "srtfixtures.h"
#include "subtitledocument.h"
#include "subtitleformats.h"
#include "testbytes.h"
#include "testenv.h"
#include "textencoding.h"
#include "writebacktarget.h"

#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

QByteArray block(int number, const QByteArray &text)
{
    return QByteArray::number(number) + "\r\n00:00:0" + QByteArray::number(number) + ",000 --> 00:00:0"
        + QByteArray::number(number) + ",500\r\n" + text + "\r\n\r\n";
}

// Every two-byte code with this lead byte that GBK reads as one character.
QByteArray codesOfLead(int lead)
{
    QTextCodec *gbkCodec = QTextCodec::codecForName("GBK");
    QByteArray codes;
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
        QByteArray code;
        code += char(lead);
        code += char(trail);
        const QString read = gbkCodec->toUnicode(code);
        if (trail != 0x7F && read.size() == 1 && read.at(0) != QChar(0xFFFD))
            codes += code;
    }
    return codes;
}

// The file opened for editing, as the editor opens it.
SrtEntryList openForEditing(const QString &path)
{
    subtitleDocument().open(readTextFile(path), SubtitleDocument::OpenedFor::Editing);
    return subtitleDocument().writeBackWork().lines;
}

// One period of the write-back: the lines go to the file the document was
// read from, unless a row cannot be written; that row, or -1.
int writeBackOnce(bool *written)
{
    const SubtitleDocument::WriteBackWork work = subtitleDocument().writeBackWork();
    const int row = firstEntryNotWrittenBack(work.lines, work.target.codecName);
    *written = row < 0 && writeBackFile(work.lines, work.target);
    return row;
}

} // namespace

class TestWriteBackBytes final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestFolders(); }

    // A GBK file's row 1 holds codes GBK and GB18030 read alike or not at
    // all alike; row 2 is edited and the file written back: row 1 keeps
    // every byte.
    void untouchedRowKeepsItsBytes_data()
    {
        QTest::addColumn<QByteArray>("row1");
        int codes = 0;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            const QByteArray row = codesOfLead(lead);
            codes += row.size() / 2;
            QTest::addRow("lead %02X", lead) << "a " + row + " z";
        }
        QCOMPARE(codes, 23940);
        QTest::addRow("lone 0x80") << QByteArray("\x80");
        QTest::addRow("0x80 among text") << QByteArray("\xBC\xDB\xB8\xF1 \x80 5 \xD4\xAA");
        QTest::addRow("0xFF") << QByteArray("a\xFF" "b");
        QTest::addRow("GB18030 euro") << QByteArray("\xBC\xDB\xB8\xF1 \xA2\xE3 5 \xD4\xAA");
        QTest::addRow("GB18030 four-byte code") << QByteArray("\x81\x30\x89\x38");
    }
    void untouchedRowKeepsItsBytes()
    {
        QFETCH(QByteArray, row1);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("字幕.srt"));
        const QByteArray first = block(1, row1);
        QVERIFY(writeFileBytes(path, first + block(2, gbk(QStringLiteral("旧的一行")))));

        const SrtEntryList entries = openForEditing(path);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).text, row1);
        QCOMPARE(subtitleDocument().writeBackWork().target.path, path);
        subtitleDocument().edit([](SrtEntryList &lines) {
            lines[1].text = toLocalText(QStringLiteral("改过的一行€"));
            return true;
        });
        bool written = false;
        if (!heldInTwoByteForms(row1)) {
            QCOMPARE(writeBackOnce(&written), 0);
            QVERIFY(!written);
            return;
        }
        QCOMPARE(writeBackOnce(&written), -1);
        QVERIFY(written);
        QCOMPARE(readFileBytes(path), first + block(2, "\xB8\xC4\xB9\xFD\xB5\xC4\xD2\xBB\xD0\xD0\xA2\xE3"));

        // Reopened, it reads as before, a lone 0x80 as €.
        const SrtEntryList reopened = openForEditing(path);
        QCOMPARE(reopened.size(), 2);
        QCOMPARE(fromLocalText(reopened.at(0).text), fromLocalText(row1));
        if (row1.contains("\x80 5"))
            QCOMPARE(fromLocalText(row1), QStringLiteral("价格 € 5 元"));
    }

    // An edit GBK cannot hold stops the write-back; the file stays as it was.
    void editGbkCannotHold_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addRow("emoji") << QStringLiteral("笑😀");
        QTest::addRow("CJK Extension B") << QStringLiteral("𪚥");
        QTest::addRow("sharp s") << QStringLiteral("Straße");
    }
    void editGbkCannotHold()
    {
        QFETCH(QString, edit);
        SrtEntryList entries(3);
        entries[0].text = "\x80";
        entries[1].text = gbk(QStringLiteral("第二行"));
        entries[2].text = toLocalText(edit);
        QCOMPARE(firstEntryNotWrittenBack(entries, "GBK"), 2);
        QCOMPARE(firstEntryNotWrittenBack(entries.mid(0, 2), "GBK"), -1);
    }

    // A new GBK export stays windows-936 (€ is 0x80 there); a UTF-8 export
    // of a row read with a lone 0x80 writes €.
    void newExports()
    {
        QTemporaryDir dir;
        SrtEntryList entries{entryMs(1000, 1500, QStringLiteral("€"))};
        const QString gbkPath = dir.filePath(QStringLiteral("gbk.srt"));
        QVERIFY(exportSrtFile(entries, gbkPath, "GBK"));
        QCOMPARE(readFileBytes(gbkPath), block(1, "\x80"));
        entries[0].text = "\x80";
        const QString utf8Path = dir.filePath(QStringLiteral("utf8.srt"));
        QVERIFY(exportSrtFile(entries, utf8Path, "UTF-8"));
        QCOMPARE(readFileBytes(utf8Path), block(1, "\xE2\x82\xAC"));
        // The write-back of a UTF-8 file is the UTF-8 export.
        QCOMPARE(firstEntryNotWrittenBack(entries, "UTF-8"), -1);
        QVERIFY(writeBackSrtFile(entries, utf8Path, "UTF-8"));
        QCOMPARE(readFileBytes(utf8Path), block(1, "\xE2\x82\xAC"));
    }
};

QTEST_GUILESS_MAIN(TestWriteBackBytes)
#include "test_writebackbytes.moc"
