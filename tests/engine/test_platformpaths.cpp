/*
 * These tests check where the program keeps its files and which folders it accepts as private: a
 * real directory, owned by the current user, with mode 0700. ensurePrivateFolder creates such a
 * folder or refuses what it finds, while prepareWorkFolder also tightens a folder of the user's
 * own that is too open. The folder states are built on the real file system with POSIX calls, and
 * those that need a second owner require root. The remaining tests cover file names, job folders
 * and the choice of ffmpeg.
 */
#include "localcodec.h"
#include "platformpaths.h"
#include "testmedia.h"
#include "testskip.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Tests that touch the disk each make their own QTemporaryDir, which is deleted when the test
// returns, so nothing carries over between them.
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
        // st_mode also holds the file type, so the mask keeps just the nine permission bits before
        // the comparison.
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QVERIFY(ensurePrivateFolder(path, &error));  // existing and private is fine
    }

    void looseFolderRefused()
    {
        QTemporaryDir parent;
        const QString path = parent.filePath(QStringLiteral("open"));
        // The mode is set by a separate chmod because the process umask takes bits away at
        // creation; a umask of 022, for example, would leave 0755.
        QVERIFY(QDir().mkdir(path));
        ::chmod(QFile::encodeName(path).constData(), 0777);
        QString error;
        QVERIFY(!ensurePrivateFolder(path, &error));
        QVERIFY(error.contains(QStringLiteral("open to other users")));
    }

    void foreignFolderRefused()
    {
        // Only root may give a folder to another user, so the case cannot be set up under a normal
        // account.
        if (::getuid() != 0)
            SKIP_OR_FAIL("needs root to hand a folder to another user");
        QTemporaryDir parent;
        const QString path = parent.filePath(QStringLiteral("theirs"));
        QVERIFY(QDir().mkdir(path));
        // The mode is already the accepted 0700, which leaves the owner as the only ground for
        // refusal.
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
        // The link leads to an existing directory, yet it must be refused: the path itself has to
        // be the folder.
        QVERIFY(QFile::link(target, link));
        QVERIFY(!ensurePrivateFolder(link));
    }

    // kind selects how workFolderAtStartUp sets the scene. A kind that starts with 0 is the octal
    // mode of a folder made beforehand; the others name a special case. repaired is expected only
    // where the folder was the user's own and its mode had to be tightened.
    void workFolderAtStartUp_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("repaired");
        QTest::addColumn<QString>("reason");  // what the refusal names

        QTest::addRow("new") << "new" << true << false << QString();
        QTest::addRow("private already") << "0700" << true << false << QString();
        QTest::addRow("ours, readable by all") << "0755" << true << true << QString();
        QTest::addRow("ours, open to all") << "0777" << true << true << QString();
        QTest::addRow("ours, group access") << "0770" << true << true << QString();
        // Tightening the mode would not take away a file that is already inside, so this folder is
        // refused instead of repaired.
        QTest::addRow("open, with a file of another user") << "planted" << false << false
                                                             << QStringLiteral("其他用户的文件");
        QTest::addRow("another user's") << "foreign" << false << false << QStringLiteral("属于其他用户");
        QTest::addRow("symbolic link to our folder") << "link" << false << false
                                                     << QStringLiteral("文件或符号链接");
        QTest::addRow("a file in its place") << "file" << false << false << QStringLiteral("文件或符号链接");
        QTest::addRow("temporary folder missing") << "missing" << false << false << QStringLiteral("TMPDIR");
        QTest::addRow("temporary folder is a file") << "tempfile" << false << false
                                                    << QStringLiteral("不是文件夹");
    }

    void workFolderAtStartUp()
    {
        QFETCH(QString, kind);
        QFETCH(bool, usable);
        QFETCH(bool, repaired);
        QFETCH(QString, reason);

        const bool needsRoot = kind == QLatin1String("planted") || kind == QLatin1String("foreign");
        if (needsRoot && ::getuid() != 0)
            SKIP_OR_FAIL("needs root to hand a file to another user");
        QTemporaryDir parent;
        QString temp = parent.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temp));
        // prepareWorkFolder must arrive at this same path by itself: the temporary folder, then
        // the given name, a dash and the user id. For user 1000 the folder name ends in -1000.
        const QString work = QStringLiteral("%1/Quvexa-%2").arg(temp).arg(::getuid());
        const QByteArray native = QFile::encodeName(work);
        // The other kinds leave the path free, or put a link or a plain file there further down.
        if (kind.startsWith(QLatin1Char('0')) || needsRoot) {
            QVERIFY(QDir().mkdir(work));
            // Base 8 matters here: "0755" has to become 0755 and not decimal 755. The two kinds
            // that need root start out open to all.
            const int mode = kind.startsWith(QLatin1Char('0')) ? kind.toInt(nullptr, 8) : 0777;
            QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
        }
        if (kind == QLatin1String("planted")) {
            const QString planted = work + QStringLiteral("/audio.wav");
            QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), planted));
            // lchown changes the owner of the link itself. A plain chown would follow it and hand
            // the real /etc/passwd to the other user.
            QCOMPARE(::lchown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
        } else if (kind == QLatin1String("foreign")) {
            QCOMPARE(::chmod(native.constData(), 0700), 0);
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        } else if (kind == QLatin1String("link")) {
            const QString target = parent.filePath(QStringLiteral("elsewhere"));
            QVERIFY(QDir().mkdir(target));
            // The target is private and the user's own, so the link is the only thing left to
            // object to.
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0700), 0);
            QVERIFY(QFile::link(target, work));
        } else if (kind == QLatin1String("file")) {
            // Opening for writing creates the empty file, and the QFile closes it at the end of
            // the block.
            QFile file(work);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("missing")) {
            // Only temp changes here, after work was computed from the old value. That is why the
            // message check below looks for temp in this case and the next.
            temp = parent.filePath(QStringLiteral("no/such/folder"));
        } else if (kind == QLatin1String("tempfile")) {
            temp = parent.filePath(QStringLiteral("plain-file"));
            QFile file(temp);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        const WorkFolderCheck check = prepareWorkFolder(QStringLiteral("Quvexa"));
        // The variable is written back before the checks, since a failed comparison returns from
        // the method at once.
        qputenv("TMPDIR", savedTemp);

        QCOMPARE(check.usable, usable);
        QCOMPARE(check.repaired, repaired);
        if (usable) {
            QVERIFY(check.reason.isEmpty());
            QCOMPARE(check.path, work);
            struct stat st;
            // lstat does not follow links, so a link to a directory could not pass the S_ISDIR
            // check below.
            QCOMPARE(::lstat(native.constData(), &st), 0);
            QVERIFY(S_ISDIR(st.st_mode));
            QCOMPARE(int(st.st_mode & 0777), 0700);
        } else {
            QVERIFY2(check.reason.contains(reason), qPrintable(check.reason));
            // The refusal must name the path that the user has to look at: the temporary folder if
            // that is at fault, otherwise the work folder.
            if (kind != QLatin1String("missing") && kind != QLatin1String("tempfile"))
                QVERIFY2(check.reason.contains(work), qPrintable(check.reason));
            else
                QVERIFY2(check.reason.contains(temp), qPrintable(check.reason));
        }
        if (kind == QLatin1String("link")) {
            // The link's target was left alone.
            QVERIFY(QFileInfo(work).isSymLink());
        }
    }

    void nonAsciiFileNameRoundTrip()
    {
        QTemporaryDir parent;
        // Quotes, a space, $(...) and Chinese characters must all reach the disk as they are.
        const QString path = parent.filePath(QStringLiteral("字幕 \"引号\" $(echo x).srt"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        QVERIFY(QFile::exists(path));
        // value(0) gives an empty string when the folder has no files, so a missing file fails the
        // comparison instead of indexing an empty list.
        QCOMPARE(QDir(parent.path()).entryList(QDir::Files).value(0), QFileInfo(path).fileName());
        QCOMPARE(QFile::encodeName(path), path.toUtf8());  // file names are UTF-8, never GBK
    }

    // Two calls with the same parent must give two different folders. ensurePrivateFolder then
    // accepts the first only if it was created private.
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
        {
            // The override is returned exactly as given, although the test creates no program
            // there. It lasts until the end of the block.
            ScopedFfmpeg ffmpeg(QStringLiteral("/opt/custom/ffmpeg"));
            QCOMPARE(ffmpegProgram(), QStringLiteral("/opt/custom/ffmpeg"));
        }
        // Without the override the result must still be a path with a folder part, not the bare
        // program name.
        QVERIFY(ffmpegProgram().endsWith(QStringLiteral("/ffmpeg")));
    }
};

QTEST_GUILESS_MAIN(TestPlatformPaths)
#include "test_platformpaths.moc"
