/*
 * Checks how characters lost on the way to a service are put back into the subtitles it returns. A
 * script is held in two parallel forms, the text as sent and the text as shown locally; an answer
 * that matches a sent line gets the local form of that line. The rows cover what happens when
 * lines are skipped, repeated, trimmed, out of order or not from the script at all. A last test
 * covers reading a file into lines.
 */
#include "localcodec.h"
#include "scripttexts.h"

#include <QtTest>

namespace {

QList<QByteArray> local(const QStringList &lines)
{
    QList<QByteArray> bytes;
    for (const QString &line : lines)
        bytes << toLocalText(line);
    return bytes;
}

// Must keep the order and number of lines of local(), as entry i of both lists stands for the same
// script line.
QList<QByteArray> service(const QStringList &lines)
{
    QList<QByteArray> bytes;
    for (const QString &line : lines)
        bytes << toServiceText(line);
    return bytes;
}

} // namespace

class TestScriptTexts final : public QObject
{
    Q_OBJECT

private slots:
    void restoreScriptTexts_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("answered");
        QTest::addColumn<QStringList>("shown");
        const QString smile = QStringLiteral("😀");
        const QString laugh = QStringLiteral("😃");
        const QString rare = QStringLiteral("𪚥");
        QTest::addRow("line for line") << QStringList{"a" + smile, rare + "字", "普通"}
                                       << QStringList{"a?", "?字", "普通"}
                                       << QStringList{"a" + smile, rare + "字", "普通"};
        QTest::addRow("blank script lines") << QStringList{"a" + smile, "", "b" + smile}
                                            << QStringList{"a?", "b?"}
                                            << QStringList{"a" + smile, "b" + smile};
        // The answer "z?" does not match the next line, "y?", so the search has to go on to the
        // third.
        QTest::addRow("a line left out") << QStringList{"x" + smile, "y" + smile, "z" + smile}
                                         << QStringList{"x?", "z?"}
                                         << QStringList{"x" + smile, "z" + smile};
        // Both lines are sent as "?", so only their order tells them apart: the first answer takes
        // the first line, the second the next.
        QTest::addRow("same sent text twice") << QStringList{smile, laugh} << QStringList{"?", "?"}
                                              << QStringList{smile, laugh};
        QTest::addRow("blanks trimmed by the service") << QStringList{" a" + smile + " "} << QStringList{"a?"}
                                                       << QStringList{"a" + smile};
        QTest::addRow("the service's own text") << QStringList{"a" + smile} << QStringList{"语音片段 1"}
                                                << QStringList{"语音片段 1"};
        // "b?" matches the second line. "a?" would fit the first, but that lies before the match,
        // so the answer stays as it came.
        QTest::addRow("never back in the script") << QStringList{"a" + smile, "b" + smile}
                                                  << QStringList{"b?", "a?"}
                                                  << QStringList{"b" + smile, "a?"};
        QTest::addRow("a real question mark") << QStringList{"why?"} << QStringList{"why?"}
                                              << QStringList{"why?"};
    }
    // Has the same name as the function under test, which is why the call below starts with "::";
    // without it the slot itself would be meant.
    void restoreScriptTexts()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, answered);
        QFETCH(QStringList, shown);
        SrtEntryList entries;
        for (const QString &text : answered) {
            SrtEntry entry;
            // The same conversion as in service(), so that equal texts are also equal as bytes.
            entry.text = toServiceText(text);
            entries << entry;
        }
        ::restoreScriptTexts(entries, ScriptTexts{service(script), local(script)});
        QStringList texts;
        for (const SrtEntry &entry : entries)
            texts << fromLocalText(entry.text);
        QCOMPARE(texts, shown);
    }

    void linesOfAFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("lines.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("one\r\ntwo\n\r\nthree");
        file.close();
        // Both kinds of line end are cut off, the blank line is kept and the last line counts
        // without a line end.
        QCOMPARE(textFileLines(path), QList<QByteArray>({"one", "two", "", "three"}));
        QCOMPARE(textFileLines(dir.filePath("missing")), QList<QByteArray>());
    }
};

QTEST_GUILESS_MAIN(TestScriptTexts)
#include "test_scripttexts.moc"
