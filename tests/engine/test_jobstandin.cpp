/*
 * Each test here sends a job to a service process that the test itself starts, then checks the
 * subtitle entries that come back. initTestCase runs first: it starts the service, points the
 * global host and port at it, makes the media file and logs in. The later tests go through run(),
 * which combines that media and session with a script, or with none for recognition. They share
 * the session and the media, so a test that changes either must put it back.
 */
#include "accountrequests.h"
#include "appstate.h"
#include "audioprepare.h"
#include "platformpaths.h"
#include "localcodec.h"
#include "preparedwav.h"
#include "recognitionjob.h"
#include "standinprocess.h"
#include "testenv.h"
#include "testmedia.h"

#include <QtTest>

// The job driver end to end: real ffmpeg, real library, the stand-in service.
class TestJobStandin final : public QObject
{
    Q_OBJECT

private:
    StandinProcess m_standin;
    QTemporaryDir m_dir;
    QString m_media;
    // Filled by the login in initTestCase and read by run() at the time of each call, so swapping
    // it changes what the next job sends.
    QString m_session;

    // A return of 0 means the job succeeded. The user name is fixed because the session belongs to
    // that login. Recognition passes an empty script path; wav, when given, receives the path of
    // the audio that the job used.
    int run(const QString &script, bool recognition, SrtEntryList &entries, QString *wav = nullptr)
    {
        return runRecognitionJob(m_media, script, m_session, QStringLiteral("alice"), recognition, entries,
                                 nullptr, nullptr, wav);
    }

private slots:
    void initTestCase()
    {
        initTestFolders();
        // The password holds a space and characters outside ASCII, so both must survive the
        // command line here and the login below, which has to give the same text.
        QVERIFY2(m_standin.start({QStringLiteral("--add-user"), QStringLiteral("alice:秘密 pw:36000")}),
                 qPrintable(m_standin.errorString()));
        // userLogin and the jobs are given no address, so these globals must be set before the
        // first login.
        g_serviceHost = m_standin.host();
        g_servicePort = m_standin.servicePort();
        // The quotes, space and $(x) in the name would be split or expanded by a shell, so
        // preparation succeeds only if the path reaches ffmpeg untouched.
        m_media = m_dir.filePath(QStringLiteral("讲座 \"一\" $(x).mp3"));
        QVERIFY(makeToneBurstMedia(m_media, 3));

        QString message;
        QCOMPARE(userLogin(QStringLiteral("alice"), QStringLiteral("秘密 pw"), message), 0);
        // message carries the session after a successful login and the error text after a failed
        // one. The copy is taken before the next login overwrites it.
        m_session = message;
        QVERIFY(!m_session.isEmpty());
        QCOMPARE(userLogin(QStringLiteral("alice"), QStringLiteral("wrong"), message), -1);
        QVERIFY(message.startsWith(QStringLiteral("登录失败：")));
    }

    // A SubRip file as the script sends its entries' texts, one per line.
    void alignmentGivesOneLinePerScriptLine_data()
    {
        // These times differ from the tone bursts on purpose. The second entry says 8000 ms while
        // its burst starts at 1500 ms, so a job that merely kept the file's times would fail the
        // check.
        const QString subRip = QStringLiteral("1\r\n00:00:01,500 --> 00:00:07,200\r\n第一句\r\n\r\n"
                                              "2\r\n00:00:08,000 --> 00:00:09,000\r\n第二句\r\n\r\n"
                                              "3\r\n00:00:10,000 --> 00:00:11,000\r\n第三句\r\n\r\n");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("texts");
        const QStringList three{QStringLiteral("第一句"), QStringLiteral("第二句"), QStringLiteral("第三句")};
        QTest::addRow("plain text") << QStringLiteral("剧本.txt")
                                    << QStringLiteral("第一句\n第二句\n第三句\n").toUtf8() << three;
        QTest::addRow("SubRip in UTF-8") << QStringLiteral("字幕.srt") << subRip.toUtf8() << three;
        QTest::addRow("SubRip in GBK") << QStringLiteral("字幕.SRT") << toLocalText(subRip) << three;
        // The two text lines of an entry are joined by one space. Sent separately, they would make
        // four script lines instead of three. The last entry also ends without a blank line and
        // must still count.
        QTest::addRow("SubRip entry of two lines")
            << QStringLiteral("两行.srt")
            << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n上句\n下句\n\n"
                              "2\n00:00:03,000 --> 00:00:04,000\n中句 二句\n\n3\n00:00:05,000 --> 00:00:06,000\n末句 三句\n")
                   .toUtf8()
            << QStringList{QStringLiteral("上句 下句"), QStringLiteral("中句 二句"), QStringLiteral("末句 三句")};
        // Characters the service's code page cannot hold go out as "?" and
        // are the user's own again in the timed lines.
        const QStringList rare{QStringLiteral("第一句😀"), QStringLiteral("𪚥第二句"), QStringLiteral("第三句 ❤️")};
        // The newline after the last line must not produce a fourth, empty entry.
        const QString rareText = rare.join(QLatin1Char('\n')) + QLatin1Char('\n');
        QTest::addRow("UTF-8 text with emoji") << QStringLiteral("表情.txt") << rareText.toUtf8() << rare;
        QTest::addRow("GB18030 text with emoji") << QStringLiteral("国标.txt") << toLocalText(rareText) << rare;
        // QString::replace changes the string it is called on, so the constant subRip is copied
        // first.
        QTest::addRow("UTF-8 SubRip with emoji")
            << QStringLiteral("表情.srt")
            << QString(subRip)
                   .replace(QStringLiteral("第一句"), rare[0])
                   .replace(QStringLiteral("第二句"), rare[1])
                   .replace(QStringLiteral("第三句"), rare[2])
                   .toUtf8()
            << rare;
    }
    void alignmentGivesOneLinePerScriptLine()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, texts);
        const QString script = m_dir.filePath(fileName);
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the bytes to disk before the job opens the same path.
        file.close();

        SrtEntryList entries;
        QString wav;
        QCOMPARE(run(script, false, entries, &wav), 0);
        QVERIFY(wav.startsWith(g_tempWavFolder));
        // The loop below indexes entries 0 to 2; a failed comparison returns here, before it can
        // run past the end.
        QCOMPARE(entries.size(), 3);
        // The script itself is left as it was.
        QFile original(script);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), bytes);
        // Starting at -1 lets the first line begin at 0. Later lines may touch the previous end
        // but not start before it.
        int64_t previousEnd = -1;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(fromLocalText(entries[i].text), texts[i]);
            const int64_t start = timeToMilliseconds(entries[i].start);
            const int64_t end = timeToMilliseconds(entries[i].end);
            QVERIFY(start < end);
            QVERIFY(start >= previousEnd);
            // Each line sits on its tone burst (0-1 s, 1.5-2.5 s, 3-4 s).
            QVERIFY2(qAbs(start - i * 1500) < 300, qPrintable(QString::number(start)));
            previousEnd = end;
        }
    }

    // An entry with a number and times but no text leaves nothing to align, so the job must report
    // an error.
    void subRipWithoutTextIsRefused()
    {
        const QString script = m_dir.filePath(QStringLiteral("空.srt"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1\r\n00:00:01,000 --> 00:00:02,000\r\n\r\n");
        file.close();
        // Two entries are put in beforehand to show that a refused job leaves the caller's list
        // alone.
        SrtEntryList entries(2);
        QVERIFY(run(script, false, entries) != 0);
        QCOMPARE(entries.size(), 2);
    }

    void recognitionReturnsTheSegments()
    {
        SrtEntryList entries;
        QCOMPARE(run(QString(), true, entries), 0);
        // One segment is expected for each tone burst. The wording is the service's own, so it is
        // only checked for not being empty.
        QCOMPARE(entries.size(), 3);
        for (const SrtEntry &entry : entries)
            QVERIFY(!entry.text.isEmpty());
    }

    // Media the editing page prepared earlier in the session goes out
    // without a second preparation.
    void mediaPreparedEarlierIsSentAsItIs()
    {
        // Earlier tests ran jobs on this same media. Forgetting their files makes the one prepared
        // below the only one the job should find.
        forgetPreparedWavs();
        const QString folder = m_dir.filePath(QStringLiteral("editor"));
        QVERIFY(QDir().mkpath(folder));
        const QString prepared = wavForMedia(programAudioTools(), m_media, folder, ExistingWav::Reuse);
        QVERIFY(!prepared.isEmpty());
        SrtEntryList entries;
        QString wav;
        int rc = 0;
        {
            // The program named here does not exist, so a job that tried to prepare the media
            // again would fail. A result of 0 and the same path show that the earlier file was
            // used.
            ScopedFfmpeg ffmpeg(m_dir.filePath(QStringLiteral("no-such-ffmpeg")));
            rc = run(QString(), true, entries, &wav);
        }
        QCOMPARE(rc, 0);
        QCOMPARE(wav, prepared);
        QCOMPARE(entries.size(), 3);
    }

    void expiredSessionIsRefused()
    {
        SrtEntryList entries(1);
        const QString saved = m_session;
        m_session = QStringLiteral("not-a-session");
        const int rc = run(QString(), true, entries);
        // The good session is restored before the check, because a failed QVERIFY returns at once
        // and would leave the bad one for any test that follows.
        m_session = saved;
        QVERIFY(rc != 0);
        QCOMPARE(entries.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestJobStandin)
#include "test_jobstandin.moc"
