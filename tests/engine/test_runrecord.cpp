/*
 * Registers files and folders with a RunRecord and then looks at the disk to see what cleaning up
 * took away. A record ends either by destruction without finish(), which leaves its file in the
 * work folder's "runs" folder as a killed run would, or by finish(), which clears the listed paths
 * and the record itself. Leftovers of dead runs are handled by the open() of a later record or by
 * removeDeadRuns(). The first test is table driven: a row gives the kind of thing registered, its
 * place and whether it must go.
 */
#include "runrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Makes missing parent folders first, so a path such as "u/talk.mp4" works in an empty temporary
// folder. True only when write() took all 5 bytes.
bool makeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("bytes") == 5;
}

// A job folder with a work file in it.
bool makeFolder(const QString &path)
{
    // The file inside makes the folder non-empty, so a plain rmdir could not remove it.
    return QDir().mkpath(path) && makeFile(path + QStringLiteral("/raw1.wav"));
}

// Lists the record files of a work folder. A missing "runs" folder gives an empty list too, so an
// empty result does not tell the two apart.
QStringList records(const QString &work)
{
    return QDir(work + QStringLiteral("/runs")).entryList(QDir::Files);
}

} // namespace

class TestRunRecord final : public QObject
{
    Q_OBJECT
private slots:
    void deadRunLeavesOnlyWhatItMade_data();
    void deadRunLeavesOnlyWhatItMade();
    void liveRunKeepsItsFiles();
    void finishRemovesWhatIsListed();
};

void TestRunRecord::deadRunLeavesOnlyWhatItMade_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");  // under the work folder ("w/") or the user's folder ("u/")
    QTest::addColumn<bool>("removed");
    QTest::addRow("job folder") << "folder" << "w/job-Ab12Cd" << true;
    QTest::addRow("job folder outside the work folder") << "folder" << "u/job-Ab12Cd" << false;
    QTest::addRow("job folder deeper down") << "folder" << "w/sub/job-Ab12Cd" << false;
    QTest::addRow("other folder in the work folder") << "folder" << "w/waves" << false;
    // The removed rows carry eight characters after ".partial-", as in "0a1b2c3d"; the four of
    // "0a1b" below are not enough.
    QTest::addRow("partial output") << "file" << "u/talk.partial-0a1b2c3d.mp4" << true;
    QTest::addRow("partial output without suffix") << "file" << "u/talk.partial-0a1b2c3d" << true;
    QTest::addRow("partial output, Chinese name") << "file" << "u/讲座 一.partial-zz99aa00.mkv" << true;
    QTest::addRow("user's own file") << "file" << "u/talk.mp4" << false;
    QTest::addRow("short token") << "file" << "u/talk.partial-0a1b.mp4" << false;
    QTest::addRow("folder with a partial name") << "folder" << "u/talk.partial-0a1b2c3d.mp4" << false;
    // Name and place fit a job folder, but the path is a link to u/keep, which must be neither
    // removed nor followed.
    QTest::addRow("link named as a job folder") << "link" << "w/job-Ab12Cd" << false;
    QTest::addRow("dropped from the record") << "dropped" << "u/talk.partial-0a1b2c3d.mp4" << false;
    QTest::addRow("last line cut short") << "cut" << "u/talk.partial-0a1b2c3d.mp4" << false;
}

void TestRunRecord::deadRunLeavesOnlyWhatItMade()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir root;
    const QString work = root.filePath(QStringLiteral("w"));
    QVERIFY(QDir().mkpath(work));
    const QString path = root.filePath(name);
    const QString target = root.filePath(QStringLiteral("u/keep"));
    if (kind == QLatin1String("folder"))
        QVERIFY(makeFolder(path));
    else if (kind == QLatin1String("link"))
        QVERIFY(makeFolder(target) && QFile::link(target, path));
    else
        QVERIFY(makeFile(path));

    {
        // Goes without finishing, as a killed run does.
        RunRecord dead;
        QVERIFY(dead.open(work));
        dead.add(path);
        if (kind == QLatin1String("dropped"))
            dead.drop(path);
    }
    // Leaving the block without finish() kept the record file, which is what the next open() works
    // from.
    QCOMPARE(records(work).size(), 1);
    if (kind == QLatin1String("cut")) {
        QFile record(work + QStringLiteral("/runs/") + records(work).first());
        // One byte less leaves the last line incomplete. A path from such a line could be a
        // shortened one, so it must not be acted on.
        QVERIFY(record.resize(record.size() - 1));
    }

    RunRecord next;
    QVERIFY(next.open(work));
    // exists() follows links and would report a link with a lost target as missing; isSymLink()
    // looks at the link itself.
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    if (kind == QLatin1String("link"))
        QVERIFY(QFileInfo::exists(target + QStringLiteral("/raw1.wav")));
    QCOMPARE(records(work).size(), 1);  // the next run's own
    next.finish();
    QCOMPARE(records(work), QStringList());
}

void TestRunRecord::liveRunKeepsItsFiles()
{
    QTemporaryDir root;
    const QString work = root.path();
    const QString job = work + QStringLiteral("/job-Live01");
    const QString partial = root.filePath(QStringLiteral("out/film.partial-abcdefgh.mp4"));
    QVERIFY(makeFolder(job) && makeFile(partial));
    // Held by pointer so that it can be destroyed in mid-test while the second record stays open.
    auto live = std::make_unique<RunRecord>();
    QVERIFY(live->open(work));
    live->add(job);
    live->add(partial);

    // A second instance starting now.
    RunRecord second;
    QVERIFY(second.open(work));
    QVERIFY(QFileInfo::exists(job + QStringLiteral("/raw1.wav")));
    QVERIFY(QFileInfo::exists(partial));
    QCOMPARE(records(work).size(), 2);

    live.reset();  // killed
    // Counts runs, not paths: two paths go, yet the result is 1. The record of the second run is
    // still open, so its file remains.
    QCOMPARE(RunRecord::removeDeadRuns(work), 1);
    QVERIFY(!QFileInfo::exists(job));
    QVERIFY(!QFileInfo::exists(partial));
    QCOMPARE(records(work).size(), 1);
}

void TestRunRecord::finishRemovesWhatIsListed()
{
    QTemporaryDir root;
    const QString work = root.path();
    const QString job = work + QStringLiteral("/job-Left01");
    const QString partial = root.filePath(QStringLiteral("film.partial-abcdefgh.mp4"));
    // The token has the same eight-character form as the other partial file, so only drop() keeps
    // this one from being removed.
    const QString kept = root.filePath(QStringLiteral("film.partial-12345678.mp4"));
    QVERIFY(makeFolder(job) && makeFile(partial) && makeFile(kept));
    RunRecord run;
    QVERIFY(run.open(work));
    run.add(job);
    run.add(partial);
    run.add(kept);
    run.drop(kept);  // finished and renamed meanwhile in a real run
    QCOMPARE(run.paths(), QStringList({job, partial}));
    run.finish();
    QVERIFY(!QFileInfo::exists(job));
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(QFileInfo::exists(kept));
    QCOMPARE(records(work), QStringList());
    QVERIFY(!run.isOpen());
}

QTEST_GUILESS_MAIN(TestRunRecord)
#include "test_runrecord.moc"
