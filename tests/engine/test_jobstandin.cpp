#include "appstate.h"
#include "localcodec.h"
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
    QString m_session;

    int run(const QString &script, bool recognition, SrtEntryList &entries, QString *wav = nullptr)
    {
        return runRecognitionJob(m_media, script, m_session, QStringLiteral("alice"), recognition, entries,
                                 nullptr, nullptr, wav);
    }

private slots:
    void initTestCase()
    {
        initTestFolders();
        QVERIFY2(m_standin.start({QStringLiteral("--add-user"), QStringLiteral("alice:秘密 pw:36000")}),
                 qPrintable(m_standin.errorString()));
        g_serviceHost = m_standin.host();
        g_servicePort = m_standin.servicePort();
        m_media = m_dir.filePath(QStringLiteral("讲座 \"一\" $(x).mp3"));
        QVERIFY(makeToneBurstMedia(m_media, 3));

        QString message;
        QCOMPARE(userLogin(QStringLiteral("alice"), QStringLiteral("秘密 pw"), message), 0);
        m_session = message;
        QVERIFY(!m_session.isEmpty());
        QCOMPARE(userLogin(QStringLiteral("alice"), QStringLiteral("wrong"), message), -1);
        QVERIFY(message.startsWith(QStringLiteral("登录失败：")));
    }

    void alignmentGivesOneLinePerScriptLine()
    {
        const QString script = m_dir.filePath(QStringLiteral("剧本.txt"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("第一句\n第二句\n第三句\n").toUtf8());
        file.close();

        SrtEntryList entries;
        QString wav;
        QCOMPARE(run(script, false, entries, &wav), 0);
        QVERIFY(wav.startsWith(g_tempWavFolder));
        QCOMPARE(entries.size(), 3);
        const QStringList texts{QStringLiteral("第一句"), QStringLiteral("第二句"), QStringLiteral("第三句")};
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

    void recognitionReturnsTheSegments()
    {
        SrtEntryList entries;
        QCOMPARE(run(QString(), true, entries), 0);
        QCOMPARE(entries.size(), 3);
        for (const SrtEntry &entry : entries)
            QVERIFY(!entry.text.isEmpty());
    }

    void expiredSessionIsRefused()
    {
        SrtEntryList entries(1);
        const QString saved = m_session;
        m_session = QStringLiteral("not-a-session");
        const int rc = run(QString(), true, entries);
        m_session = saved;
        QVERIFY(rc != 0);
        QCOMPARE(entries.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestJobStandin)
#include "test_jobstandin.moc"
