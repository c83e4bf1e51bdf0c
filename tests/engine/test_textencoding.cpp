#include "appstate.h"
#include "localcodec.h"
#include "testbytes.h"
#include "testenv.h"
#include "textencoding.h"

#include <QtTest>

class TestTextEncoding final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestFolders(); }

    void detectUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        QTest::addRow("empty") << QByteArray() << 1;
        QTest::addRow("ascii") << QByteArray("hello\r\n") << 1;
        QTest::addRow("bom only") << QByteArray("\xEF\xBB\xBF") << 2;
        QTest::addRow("bom and text") << QByteArray("\xEF\xBB\xBF" "abc") << 2;
        QTest::addRow("utf8 chinese") << QStringLiteral("中文字幕").toUtf8() << 1;
        QTest::addRow("gbk 好的") << QByteArray("\xBA\xC3\xB5\xC4") << 0;
        QTest::addRow("cut last character") << QStringLiteral("中文").toUtf8().left(5) << 1;
        QTest::addRow("cut two-byte character") << QByteArray("a\xC3") << 1;
        QTest::addRow("four-byte emoji") << QByteArray("\xF0\x9F\x98\x80") << 1;
        QTest::addRow("emoji among lines") << QStringLiteral("第一行\r\n笑😀\r\n").toUtf8() << 1;
        QTest::addRow("CJK Extension B") << QStringLiteral("𪚥").toUtf8() << 1;
        QTest::addRow("cut four-byte character") << QByteArray("a\xF0\x9F\x98") << 1;
        QTest::addRow("bad fourth byte") << QByteArray("\xF0\x9F\x98\x41") << 0;
        QTest::addRow("lead beyond Unicode") << QByteArray("\xF5\x80\x80\x80") << 0;
        QTest::addRow("GB18030 four-byte") << toLocalText(QStringLiteral("😀")) << 0;
        QTest::addRow("stray continuation") << QByteArray("a\x80") << 0;
        QTest::addRow("bad second byte") << QByteArray("\xE4\x41\x41") << 0;
    }
    void detectUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QCOMPARE(::detectUtf8(bytes.constData(), bytes.size()), code);
    }

    void conversions()
    {
        const QByteArray gbk = toLocalText(QStringLiteral("中文"));
        QCOMPARE(gbk, QByteArray("\xD6\xD0\xCE\xC4"));
        // GB18030 reads GBK as GBK does and holds what GBK cannot.
        const QString beyond = QStringLiteral("😀 𪚥 ß ñ 한국어");
        QCOMPARE(fromLocalText(toLocalText(beyond)), beyond);
        QCOMPARE(localToUtf8(utf8ToLocal(beyond.toUtf8())), beyond.toUtf8());
        QCOMPARE(toServiceText(QStringLiteral("中文")), gbk);
        QCOMPARE(fromServiceText(gbk), QStringLiteral("中文"));
        QVERIFY(!codecHolds(serviceCodec(), beyond));
        QVERIFY(codecHolds(serviceCodec(), QStringLiteral("中文ü")));
        QCOMPARE(localToUtf8(gbk), QStringLiteral("中文").toUtf8());
        QCOMPARE(utf8ToLocal(QStringLiteral("中文").toUtf8()), gbk);
        QCOMPARE(utf8ToLocal(QByteArray("ab\0cd", 5)), QByteArray("ab"));
        QVERIFY(hasUtf8Bom(QByteArray("\xEF\xBB\xBFx")));
        QVERIFY(!hasUtf8Bom(QByteArray("\xEF\xBB")));
    }

    void copyToTempFolder_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("pathMoved");
        QTest::addColumn<QByteArray>("copy");
        const QByteArray gbk = toLocalText(QStringLiteral("第一行\r\n第二行\r\n"));
        const QByteArray utf8 = QStringLiteral("第一行\r\n第二行\r\n").toUtf8();
        QTest::addRow("gbk script") << gbk << 2 << false << QByteArray();
        QTest::addRow("utf8 script") << utf8 << 1 << true << gbk;
        QTest::addRow("utf8 with bom") << QByteArray("\xEF\xBB\xBF") + utf8 << 1 << true << gbk;
        const QString emoji = QStringLiteral("第一行😀\r\n笑𪚥\r\n");
        QTest::addRow("utf8 with emoji") << emoji.toUtf8() << 1 << true << toLocalText(emoji);
    }
    void copyToTempFolder()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        QFETCH(bool, pathMoved);
        QFETCH(QByteArray, copy);
        QTemporaryDir userFolder(QDir::tempPath() + QStringLiteral("/用户 \"目录\"-XXXXXX"));
        QVERIFY(userFolder.isValid());
        const QString source = userFolder.filePath(QStringLiteral("剧本 一.txt"));
        QVERIFY(writeFileBytes(source, content));

        QString path = source;
        QCOMPARE(::copyToTempFolder(path), code);
        if (!pathMoved) {
            QCOMPARE(path, source);
        } else {
            QCOMPARE(path, g_tempWavFolder + QStringLiteral("/剧本 一.txt"));
            QCOMPARE(readFileBytes(path), copy);
            QCOMPARE(readFileBytes(source), content);  // the user's file is never touched
        }
        QCOMPARE(QDir(userFolder.path()).entryList(QDir::Files).size(), 1);
    }

    void copyOfMissingFile()
    {
        QString path = QStringLiteral("/nonexistent/剧本.txt");
        QCOMPARE(::copyToTempFolder(path), 0);
        QCOMPARE(path, QStringLiteral("/nonexistent/剧本.txt"));
    }
};

QTEST_GUILESS_MAIN(TestTextEncoding)
#include "test_textencoding.moc"
