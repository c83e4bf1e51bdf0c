#include "localcodec.h"
#include "platformpaths.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestPlatformPaths final : public QObject
{
    Q_OBJECT

private slots:
    void dataRootFollowsAppData()
    {
        QCOMPARE(dataRootFolder(), QDir::cleanPath(qEnvironmentVariable("APPDATA")));
    }

    void privateFolderCreatedWithMode0700()
    {
        QTemporaryDir parent;
        const QString path = parent.filePath(QStringLiteral("工作"));
        QString error;
        QVERIFY2(ensurePrivateFolder(path, &error), qPrintable(error));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QVERIFY(ensurePrivateFolder(path, &error));  // existing and private is fine
    }

    void looseFolderRefused()
    {
        QTemporaryDir parent;
        const QString path = parent.filePath(QStringLiteral("open"));
        QVERIFY(QDir().mkdir(path));
        ::chmod(QFile::encodeName(path).constData(), 0777);
        QString error;
        QVERIFY(!ensurePrivateFolder(path, &error));
        QVERIFY(error.contains(QStringLiteral("open to other users")));
    }

    void foreignFolderRefused()
    {
        if (::getuid() != 0)
            QSKIP("needs root to hand a folder to another user");
        QTemporaryDir parent;
        const QString path = parent.filePath(QStringLiteral("theirs"));
        QVERIFY(QDir().mkdir(path));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0700), 0);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        QString error;
        QVERIFY(!ensurePrivateFolder(path, &error));
        QVERIFY(error.contains(QStringLiteral("another user")));
    }

    void symlinkRefused()
    {
        QTemporaryDir parent;
        const QString target = parent.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkdir(target));
        const QString link = parent.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(target, link));
        QVERIFY(!ensurePrivateFolder(link));
    }

    void nonAsciiFileNameRoundTrip()
    {
        QTemporaryDir parent;
        const QString path = parent.filePath(QStringLiteral("字幕 \"引号\" $(echo x).srt"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        QVERIFY(QFile::exists(path));
        QCOMPARE(QDir(parent.path()).entryList(QDir::Files).value(0), QFileInfo(path).fileName());
        QCOMPARE(QFile::encodeName(path), path.toUtf8());  // file names are UTF-8, never GBK
    }

    void jobFoldersAreSeparate()
    {
        QTemporaryDir parent;
        const QString a = createJobFolder(parent.path());
        const QString b = createJobFolder(parent.path());
        QVERIFY(!a.isEmpty() && !b.isEmpty() && a != b);
        QVERIFY(ensurePrivateFolder(a));
    }

    void ffmpegLookup()
    {
        qputenv("QUVEXA_FFMPEG", "/opt/custom/ffmpeg");
        QCOMPARE(ffmpegProgram(), QStringLiteral("/opt/custom/ffmpeg"));
        qunsetenv("QUVEXA_FFMPEG");
        QVERIFY(ffmpegProgram().endsWith(QStringLiteral("/ffmpeg")));
    }
};

QTEST_GUILESS_MAIN(TestPlatformPaths)
#include "test_platformpaths.moc"
