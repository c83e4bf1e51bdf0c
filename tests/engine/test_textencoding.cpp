/*
 * Checks the conversions between UTF-8 and the local GB18030 text, from single byte strings up to
 * whole files. Most expected values come from a second road, through QString and the codec, so the
 * tests pin agreement between roads as well as fixed bytes. The first half works on memory:
 * detection, plain conversions, sweeps over characters and codes, and broken input. The second
 * half works on files: the work copy, conversion in pieces, and failure to copy. The file tests
 * share the global g_tempWavFolder, so a test that changes it has to put it back before it can
 * return.
 */
#include "appstate.h"
#include "localcodec.h"
#include "localutf8.h"
#include "testbytes.h"
#include "testenv.h"
#include "textencoding.h"

#include <QtTest>

// QtTest runs each private slot that returns void and takes no arguments, and runs a slot once per
// row of the _data slot with the same name plus that suffix. QFETCH finds a column by name and
// type, so both must match addColumn exactly.
class TestTextEncoding final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once ahead of the other slots, several of which read or write in g_tempWavFolder.
    void initTestCase() { initTestFolders(); }

    void detectUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The codes are the detection result cast to int: 0 is not UTF-8, 1 is UTF-8 without a
        // mark, 2 is UTF-8 with one. Empty and pure ASCII input count as 1.
        QTest::addColumn<int>("code");
        QTest::addRow("empty") << QByteArray() << 1;
        QTest::addRow("ascii") << QByteArray("hello\r\n") << 1;
        QTest::addRow("bom only") << QByteArray("\xEF\xBB\xBF") << 2;
        // The literal is split because a hex escape takes every hex digit that follows: "\xBFabc"
        // would be read as one oversized escape.
        QTest::addRow("bom and text") << QByteArray("\xEF\xBB\xBF" "abc") << 2;
        QTest::addRow("utf8 chinese") << QStringLiteral("中文字幕").toUtf8() << 1;
        QTest::addRow("gbk 好的") << QByteArray("\xBA\xC3\xB5\xC4") << 0;
        // The six bytes lose their last one. A sequence cut by the end of the input still counts
        // as UTF-8, while a wrong byte inside a sequence, as in the "bad" rows below, does not.
        QTest::addRow("cut last character") << QStringLiteral("中文").toUtf8().left(5) << 1;
        QTest::addRow("cut two-byte character") << QByteArray("a\xC3") << 1;
        QTest::addRow("four-byte emoji") << QByteArray("\xF0\x9F\x98\x80") << 1;
        QTest::addRow("emoji among lines") << QStringLiteral("第一行\r\n笑😀\r\n").toUtf8() << 1;
        QTest::addRow("CJK Extension B") << QStringLiteral("𪚥").toUtf8() << 1;
        QTest::addRow("cut four-byte character") << QByteArray("a\xF0\x9F\x98") << 1;
        QTest::addRow("bad fourth byte") << QByteArray("\xF0\x9F\x98\x41") << 0;
        // The last code point, U+10FFFF, is F4 8F BF BF, so no valid sequence can begin with F5.
        QTest::addRow("lead beyond Unicode") << QByteArray("\xF5\x80\x80\x80") << 0;
        // The emoji is 94 39 FC 36 in GB18030, and 94 is a continuation byte in UTF-8, which
        // cannot start a character.
        QTest::addRow("GB18030 four-byte") << toLocalText(QStringLiteral("😀")) << 0;
        QTest::addRow("stray continuation") << QByteArray("a\x80") << 0;
        QTest::addRow("bad second byte") << QByteArray("\xE4\x41\x41") << 0;
    }
    void detectUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        // The :: is needed: inside the class the bare name finds the slot, which takes no
        // arguments.
        QCOMPARE(int(::detectUtf8(bytes.constData(), bytes.size())), code);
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
        // GBK has a code for ü but none for the ß and ñ in the string above.
        QVERIFY(codecHolds(serviceCodec(), QStringLiteral("中文ü")));
        QCOMPARE(localToUtf8(gbk), QStringLiteral("中文").toUtf8());
        QCOMPARE(utf8ToLocal(QStringLiteral("中文").toUtf8()), gbk);
        // The explicit length 5 keeps the bytes after the NUL in the input, and the conversion
        // then ends at the NUL. Without the length the array itself would stop at "ab" and the
        // check would prove nothing.
        QCOMPARE(utf8ToLocal(QByteArray("ab\0cd", 5)), QByteArray("ab"));
        QVERIFY(hasUtf8Bom(QByteArray("\xEF\xBB\xBFx")));
        QVERIFY(!hasUtf8Bom(QByteArray("\xEF\xBB")));
    }

    // The direct conversions give the codec road's bytes for every character
    // and every GB18030 code, and leave what that road would replace to it.
    void everyCharacterBothWays()
    {
        QByteArray utf8;
        // Starts at 1 because the conversion ends at a NUL, and leaves out the surrogates, which
        // have no UTF-8 form. U+FEFF falls in the middle of the string, where it is an ordinary
        // character and not a byte-order mark.
        for (char32_t c = 1; c <= 0x10FFFF; ++c) {
            if (c < 0xD800 || c > 0xDFFF)
                utf8 += QString::fromUcs4(&c, 1).toUtf8();
        }
        QByteArray local;
        // A true result means the direct conversion did all of the work itself, with nothing left
        // to the codec road.
        QVERIFY(utf8ToLocalDirect(utf8.constData(), utf8.size(), local));
        QCOMPARE(local, toLocalText(QString::fromUtf8(utf8)));
        QByteArray back;
        QVERIFY(localToUtf8Direct(local.constData(), local.size(), back));
        QCOMPARE(back, utf8);
        QCOMPARE(utf8ToLocal(utf8), local);
        QCOMPARE(localToUtf8(local), utf8);
    }
    // QtTest does not run this as a test, although it stands among the slots, because it takes an
    // argument.
    static QByteArray bytesOf(std::initializer_list<int> values)
    {
        QByteArray bytes;
        for (const int value : values)
            bytes += char(value);
        return bytes;
    }
    void everyLocalCode()
    {
        // Every code is followed by an 'a', so a reader that takes one byte too many or too few
        // damages a visible character instead of sliding into the next code.
        QByteArray codes;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x30; trail <= 0xFE; ++trail) {
                if (trail <= 0x39) {  // four-byte codes of U+0080 .. U+FFFF: up to 84 31 A4 39
                    // Packed with the lead highest, codes compare in byte order: 84 31 A4 39 is
                    // taken and 84 31 A5 30 is not, giving 39420 codes. The casts to uint32_t
                    // matter, since 0x81 shifted by 24 does not fit a signed int.
                    for (int third = 0x81; third <= 0xFE; ++third)
                        for (int fourth = 0x30; fourth <= 0x39; ++fourth)
                            if ((uint32_t(lead) << 24 | uint32_t(trail) << 16 | uint32_t(third) << 8 | uint32_t(fourth)) <= 0x8431A439u)
                                codes += bytesOf({lead, trail, third, fourth, 'a'});
                } else if (trail >= 0x40 && trail != 0x7F) {
                    // Trails 40 to FE without 7F make 190 codes for each of the 126 leads. Second
                    // bytes 3A to 3F belong to neither form and are passed over.
                    codes += bytesOf({lead, trail, 'a'});
                }
            }
        }
        QByteArray utf8;
        QVERIFY(localToUtf8Direct(codes.constData(), codes.size(), utf8));
        QCOMPARE(utf8, fromLocalText(codes).toUtf8());
    }
    void brokenInput_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("local");
        // E4 B8 are the first two of the three bytes of 中, and D6 is the first of its two GBK
        // bytes.
        QTest::addRow("cut sequences") << QByteArray("a\xE4\xB8") << QByteArray("a\xD6");
        QTest::addRow("stray bytes") << QByteArray("a\x80" "b\xBF" "c") << QByteArray("a\x80" "b\xFF" "c");
        // C0 80 and E0 80 80 are overlong forms of NUL, and ED A0 80 would be U+D800. On the local
        // side 7F and FF cannot be trails, and 20 cannot be a third byte.
        QTest::addRow("overlong and surrogate") << QByteArray("\xC0\x80\xE0\x80\x80\xED\xA0\x80x")
                                                << QByteArray("\x81\x7F\x81\xFF\x81\x30\x20\x30x");
        // F4 90 80 80 would be U+110000. E3 32 9A 36 comes right after the code of U+10FFFF, and
        // 84 31 A5 30 right after that of U+FFFF.
        QTest::addRow("beyond the last character") << QByteArray("\xF4\x90\x80\x80\xF5\x80x")
                                                   << QByteArray("\xE3\x32\x9A\x36\x84\x31\xA5\x30x");
        // 84 31 95 33 is U+FEFF in GB18030. In the UTF-8 column only the leading mark can be
        // dropped; the one after the 'a' is text.
        QTest::addRow("byte-order mark first") << QByteArray("\xEF\xBB\xBF" "a\xEF\xBB\xBF")
                                               << QByteArray("\x84\x31\x95\x33" "a");
        QTest::addRow("between the planes") << QByteArray("\xEF\xBF\xBE")
                                            << QByteArray("\x85\x30\x81\x30\xFE\x39\xFE\x39");
    }
    void brokenInput()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, local);
        // Nothing fixes the replacement characters themselves: the rows only require the same
        // outcome as a conversion through QString.
        QCOMPARE(utf8ToLocal(utf8), toLocalText(QString::fromUtf8(utf8)));
        QCOMPARE(localToUtf8(local), fromLocalText(local).toUtf8());
    }

    // A lone 0x80 reads as € (code page 936); as the trail of a two-byte
    // code it is part of that character. Read whole, in pieces with one
    // decoder, and straight to UTF-8, the text is the same.
    void euroAsCodePage936_data()
    {
        QTest::addColumn<QByteArray>("local");
        QTest::addColumn<QString>("text");
        QTest::addRow("alone") << QByteArray("\x80") << QStringLiteral("€");
        QTest::addRow("between ASCII") << QByteArray("a\x80" "b") << QStringLiteral("a€b");
        QTest::addRow("after a character") << QByteArray("\xD6\xD0\x80\x80") << QStringLiteral("中€€");
        QTest::addRow("GB18030 euro beside it") << QByteArray("\xA2\xE3\x80") << QStringLiteral("€€");
        // The expected text comes from fromLocalText itself, so this row is about the other two
        // roads: UTF-8 output and reading in pieces must give the same character.
        QTest::addRow("trail of a two-byte code") << QByteArray("\x81\x80") << fromLocalText("\x81\x80");
        // ß is 81 30 89 38, so the 80 follows a complete code and stands alone.
        QTest::addRow("after a four-byte code") << toLocalText(QStringLiteral("ß")) + "\x80"
                                                << QStringLiteral("ß€");
        // 20 cannot follow the lead 81, so the lead alone is replaced, the space is kept, and the
        // 80 is again a lone euro.
        QTest::addRow("after a broken lead") << QByteArray("\x81\x20\x80") << QStringLiteral("\uFFFD €");
    }
    void euroAsCodePage936()
    {
        QFETCH(QByteArray, local);
        QFETCH(QString, text);
        QCOMPARE(fromLocalText(local), text);
        QCOMPARE(localToUtf8(local), text.toUtf8());
        // Both ends are included, so either piece can be empty. A cut inside a code, such as 81 30
        // | 89 38, leaves the decoder holding bytes between the calls, which is why each cut gets
        // a new decoder.
        for (int cut = 0; cut <= local.size(); ++cut) {
            QTextDecoder decoder(localCodec());
            QString pieces = decoder.toUnicode(local.left(cut));
            pieces += decoder.toUnicode(local.mid(cut));
            QCOMPARE(pieces, text);
        }
        // Written anew, € takes its GB18030 code; the service's GBK its 0x80.
        QCOMPARE(toLocalText(QStringLiteral("€")), QByteArray("\xA2\xE3"));
        QCOMPARE(toServiceText(QStringLiteral("€")), QByteArray("\x80"));
    }

    void twoByteForms_data()
    {
        QTest::addColumn<QByteArray>("local");
        QTest::addColumn<bool>("held");
        QTest::addRow("empty") << QByteArray() << true;
        QTest::addRow("GBK text") << toLocalText(QStringLiteral("价格 € 5 元")) << true;
        // Only complete four-byte codes make the answer false. Bytes that decode to nothing, here
        // and in the next row, do not count against the text.
        QTest::addRow("bytes GB18030 leaves unmapped") << QByteArray("\x80\xFF a") << true;
        QTest::addRow("broken four-byte code") << QByteArray("\x81\x30\x20") << true;
        QTest::addRow("sharp s") << toLocalText(QStringLiteral("aß")) << false;
        QTest::addRow("emoji") << toLocalText(QStringLiteral("笑😀")) << false;
        // A genuine U+FFFD in the text has a four-byte code, 84 31 A4 37, unlike a broken byte
        // that merely reads as one.
        QTest::addRow("replacement character") << toLocalText(QStringLiteral("\uFFFD")) << false;
    }
    void twoByteForms()
    {
        QFETCH(QByteArray, local);
        QFETCH(bool, held);
        QCOMPARE(heldInTwoByteForms(local), held);
    }

    void copyToTempFolder_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("pathMoved");
        QTest::addColumn<QByteArray>("copy");
        const QByteArray gbk = toLocalText(QStringLiteral("第一行\r\n第二行\r\n"));
        const QByteArray utf8 = QStringLiteral("第一行\r\n第二行\r\n").toUtf8();
        // Code 2 goes with text that is already local: no copy is made and the path stays. Code 1
        // goes with a converted copy, which carries no byte-order mark even when the source had
        // one.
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

        // Taken before the call and compared at the end, so a job folder left behind in either
        // case fails the test.
        const QStringList before = QDir(g_tempWavFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QString path = source;
        // The hold owns the job folder: resetting it deletes the folder, so it must outlive every
        // use of the new path. It stays empty when no copy was made.
        JobFolderHold hold;
        QCOMPARE(int(::copyToTempFolder(path, nullptr, &hold)), code);
        if (!pathMoved) {
            QCOMPARE(path, source);
            QVERIFY(!hold);
        } else {
            // Under its own name, in a folder of its own in the work folder.
            const QFileInfo copied(path);
            QCOMPARE(copied.fileName(), QStringLiteral("剧本 一.txt"));
            QCOMPARE(QFileInfo(copied.absolutePath()).absolutePath(), QFileInfo(g_tempWavFolder).absoluteFilePath());
            QVERIFY(copied.absoluteDir().dirName().startsWith(QLatin1String("job-")));
            QCOMPARE(readFileBytes(path), copy);
            QCOMPARE(readFileBytes(source), content);  // the user's file is never touched
            // Gone with its hold, folder and all.
            hold.reset();
            QVERIFY(!QFileInfo::exists(copied.absolutePath()));
        }
        QCOMPARE(QDir(g_tempWavFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // Nothing may be written beside the user's file either.
        QCOMPARE(QDir(userFolder.path()).entryList(QDir::Files).size(), 1);
    }

    // A long file is converted piece by piece: a character cut by a piece's
    // end, a byte-order mark, and what sends it back to the whole-file road
    // (a broken byte or a NUL past the first piece, a cut last character).
    void convertedInPieces_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray before(64 * 1024 - 1, 'a');
        const QByteArray mixed = QStringLiteral("中文😀ß\r\n").toUtf8();
        for (int shift = 0; shift < 4; ++shift) {
            // The rows are built around offset 65536. With shift 0 the text starts at 65535, so
            // one byte of 中 lies before that offset; shift 1 puts two there, shift 2 ends the
            // character exactly on it, and shift 3 does the cutting in 文.
            QTest::addRow("three-byte character %d bytes before the end", shift)
                << before.left(before.size() - shift) + mixed.repeated(3);
            QTest::addRow("emoji %d bytes before the end", shift)
                << before.left(before.size() - shift + 6) + mixed.repeated(3);
        }
        QTest::addRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + before + mixed;
        QTest::addRow("two byte-order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + before + mixed;
        // With 65536 letters ahead of it, this mark is text and must be kept. Treating the start
        // of a piece like the start of the file would lose it.
        QTest::addRow("byte-order mark starting the second piece")
            << before + QByteArray(1, 'a') + QByteArray("\xEF\xBB\xBF") + mixed;
        // The FF comes at offset 65549, when earlier text may already have been converted, yet the
        // whole content must come back unchanged.
        QTest::addRow("broken byte in the second piece") << before + mixed + "\xFF" + mixed;
        // The NUL is built by count because appending the literal "\0" would add nothing.
        QTest::addRow("NUL in the second piece") << before + mixed + QByteArray(1, '\0') + mixed;
        QTest::addRow("last character cut") << before + mixed + mixed.left(2);
    }
    void convertedInPieces()
    {
        QFETCH(QByteArray, content);
        const QString source = QDir(g_tempWavFolder).filePath(QStringLiteral("pieces-source.srt"));
        const QString copy = QDir(g_tempWavFolder).filePath(QStringLiteral("pieces-copy.srt"));
        QVERIFY(writeFileBytes(source, content));
        // Every row uses the same names, so a copy from the row before could otherwise pass for
        // this one's.
        QFile::remove(copy);

        const Utf8Detection detection = ::detectUtf8(content.constData(), content.size());
        // Builds the expected text the whole-file way: drop the mark, cut at the first NUL,
        // convert at once. With two marks both go, the first here and the second in
        // QString::fromUtf8, which skips a leading mark.
        QByteArray utf8 = detection == Utf8WithBom ? content.mid(3) : content;
        utf8 = utf8.left(utf8.indexOf('\0') < 0 ? utf8.size() : utf8.indexOf('\0'));
        const QByteArray expected = detection == NotUtf8 ? content : toLocalText(QString::fromUtf8(utf8));

        QByteArray text;
        QCOMPARE(convertTextFile(source, copy, localCodec(), &text), detection == NotUtf8 ? AlreadyLocal : ConvertedFromUtf8);
        // The text is handed back in both outcomes, while the copy is checked only after a
        // conversion.
        QCOMPARE(text, expected);
        if (detection != NotUtf8)
            QCOMPARE(readFileBytes(copy), expected);
    }

    // Without a work copy the text still comes back converted: the editor
    // shows it, never the UTF-8 bytes read as the local code page.
    void textWhenTheCopyCannotBeWritten()
    {
        QTemporaryDir userFolder;
        const QString source = userFolder.filePath(QStringLiteral("字幕.srt"));
        const QString utf8Text = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\n第一行😀\r\n");
        QVERIFY(writeFileBytes(source, utf8Text.toUtf8()));
        const QString workFolder = g_tempWavFolder;
        // The folder does not exist, so the copy cannot be written there.
        g_tempWavFolder = userFolder.filePath(QStringLiteral("missing"));
        QString path = source;
        QByteArray text;
        // The result is stored and compared only after the global is restored. A failing QCOMPARE
        // returns from the slot at once and would leave the later tests with the missing folder.
        const TextFileConversion code = ::copyToTempFolder(path, &text);
        g_tempWavFolder = workFolder;
        QCOMPARE(code, ConversionFailed);
        QCOMPARE(path, source);
        QCOMPARE(text, toLocalText(utf8Text));
    }

    void copyOfMissingFile()
    {
        QString path = QStringLiteral("/nonexistent/剧本.txt");
        // With no text or hold asked for, a source that cannot be read still reports failure and
        // leaves the path as it was.
        QCOMPARE(::copyToTempFolder(path), ConversionFailed);
        QCOMPARE(path, QStringLiteral("/nonexistent/剧本.txt"));
    }
};

// Guiless means a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestTextEncoding)
#include "test_textencoding.moc"
