/*
 * Checks when a script counts as empty, at two levels. isBlankScriptText() judges raw bytes, and
 * emptyScriptRefusal() judges a file by its path, returning a message for the user or an empty
 * string when it has no objection. For SubRip files the numbers and time lines do not count as
 * content, only the subtitle text does.
 */
#include "scriptcheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestScriptCheck final : public QObject
{
    Q_OBJECT
private slots:
    void blankText_data();
    void blankText();
    void fileRefusal_data();
    void fileRefusal();
    void unreadableFileIsLeftToTheJob();
};

void TestScriptCheck::blankText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("blank");

    QTest::addRow("no bytes") << QByteArray() << true;
    QTest::addRow("line ends") << QByteArray("\n\r\n\n") << true;
    QTest::addRow("spaces and tabs") << QByteArray("  \t \r\n \t\n") << true;
    QTest::addRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << true;
    QTest::addRow("byte-order mark, blank lines") << QByteArray("\xEF\xBB\xBF\r\n\r\n") << true;
    QTest::addRow("one letter") << QByteArray("\n\na\n") << false;
    // These bytes are not valid UTF-8. They still count as text, so blankness does not depend on
    // the file's encoding.
    QTest::addRow("GBK text") << QByteArray("\xC4\xE3\xBA\xC3") << false;
    QTest::addRow("UTF-8 text after the mark") << QByteArray("\xEF\xBB\xBF\xE4\xBD\xA0") << false;
    // Only one mark at the very start is skipped.
    QTest::addRow("a second mark is text") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") << false;
    // The length is given because the constructor would otherwise stop at the NUL and see just
    // "\n", which is blank.
    QTest::addRow("NUL byte") << QByteArray("\n\0\n", 3) << false;
}

void TestScriptCheck::blankText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, blank);
    QCOMPARE(isBlankScriptText(bytes), blank);
}

void TestScriptCheck::fileRefusal_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");

    // The upper-case suffix makes the SubRip rows also check that the suffix is recognised
    // whatever its case.
    const QString txt = QStringLiteral("讲座 稿.txt"), srt = QStringLiteral("讲座 稿.SRT");
    QTest::addRow("0 bytes") << txt << QByteArray() << true;
    QTest::addRow("blank lines") << txt << QByteArray("\r\n  \r\n\t\r\n") << true;
    // 307200 line ends and no text: size alone must not make a file pass as filled.
    QTest::addRow("many blank blocks") << txt << QByteArray(300 * 1024, '\n') << true;
    // The text starts only after 204800 blanks, so a check that looked at just the beginning would
    // refuse this file wrongly.
    QTest::addRow("text after many blank blocks") << txt << QByteArray(200 * 1024, ' ') + "第一行" << false;
    QTest::addRow("one line") << txt << QByteArray("第一行\n") << false;
    QTest::addRow("SubRip, 0 bytes") << srt << QByteArray() << true;
    // The file has numbers and times, and its second entry even a space, but no entry has text.
    QTest::addRow("SubRip, entries without text")
        << srt << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n \r\n\r\n")
        << true;
    // The first entry is empty and the second is not; one entry with text is enough.
    QTest::addRow("SubRip, one entry with text")
        << srt << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\n\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n第二句\r\n\r\n")
        << false;
}

void TestScriptCheck::fileRefusal()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    // Writes out the buffered bytes; before this the file could still look empty to the function
    // under test.
    file.close();

    const QString refusal = emptyScriptRefusal(path);
    if (refused) {
        // The message names the file without its folder.
        QCOMPARE(refusal, QStringLiteral("文本文件“%1”没有内容，请选择有字幕文稿的文本文件！").arg(name));
    } else {
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    }
}

// A missing file or a folder is not called empty: the job reports those.
void TestScriptCheck::unreadableFileIsLeftToTheJob()
{
    QTemporaryDir dir;
    QCOMPARE(emptyScriptRefusal(dir.filePath(QStringLiteral("missing.txt"))), QString());
    QCOMPARE(emptyScriptRefusal(dir.path()), QString());
}

QTEST_GUILESS_MAIN(TestScriptCheck)
#include "test_scriptcheck.moc"
