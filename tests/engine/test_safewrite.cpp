/*
 * Puts file writes through failures and checks that the old content survives and no temporary file
 * stays behind. Failures are forced from outside: a size limit on the process, a folder that takes
 * no new file, or a child process killed in mid-write. Two ways of writing are covered, a
 * temporary file renamed over the old one and, where the folder is closed, a rewrite in place
 * backed by a copy in g_tempWavFolder. The tests list both folders before and after, so a stray
 * file shows up as a difference. The last tests cover clearing up after a killed write, by the
 * next write or by restoreInterruptedRewrites().
 */
#include "appstate.h"
#include "filesizelimit.h"
#include "localcodec.h"
#include "safefilewrite.h"
#include "srtfixtures.h"
#include "subtitleformats.h"
#include "testbytes.h"
#include "testenv.h"
#include "testskip.h"
#include "textencoding.h"
#include "xmloperate.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file that cannot be read gives "<missing>", so a comparison fails with a telling text, and a
// test can also expect that value.
QByteArray readBytes(const QString &path)
{
    return readFileBytes(path, "<missing>");
}

// Hidden entries are included, so a temporary file with a leading dot would not slip past the
// comparisons.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
}

// Entry i lasts from i * 1000 to i * 1000 + 900 ms, so entry 2 runs from 2000 to 2900 and no two
// overlap. The Chinese text makes the encoding matter, as its characters take several bytes in
// UTF-8 and GBK.
SrtEntryList manyEntries(int count)
{
    SrtEntryList entries;
    for (int i = 0; i < count; ++i)
        entries.append(entryMs(i * 1000, i * 1000 + 900, QStringLiteral("第%1行的字幕文本").arg(i)));
    return entries;
}

// Writes `lines` lines through the named writer; true when it reports success.
bool writeWith(const QString &writer, const QString &path, int lines)
{
    const SrtEntryList entries = manyEntries(lines);
    if (writer == QLatin1String("srt"))
        return exportSrtFile(entries, path, "UTF-8");
    if (writer == QLatin1String("srt GBK"))
        return exportSrtFile(entries, path, "GBK");
    if (writer == QLatin1String("txt"))
        return exportTxtFile(entries, path, "UTF-8");
    if (writer == QLatin1String("lrc"))
        return exportLrcFile(entries, path, "GB18030");
    // This writer and the next return 0 for success, unlike the bool of the exporters above, so
    // the result is compared here.
    if (writer == QLatin1String("ass"))
        return writeAssFile(path, entries, QStringLiteral("标题")) == 0;
    if (writer == QLatin1String("vtt"))
        return writeVttFile(path, entries) == 0;
    if (writer == QLatin1String("project")) {
        _ProjectSetting project;
        project.MultimediaFile = QStringLiteral("/m/a.mp4");
        // One subtitle per entry with fixed times; only the number of rows and their texts make
        // the file grow with `lines`.
        for (const SrtEntry &e : entries)
            project.SrtListData.append({QStringLiteral("00:00:01,000"), QStringLiteral("00:00:02,000"),
                                        fromLocalText(e.text), QColor(1, 2, 3)});
        return XmlOperate().WriteProjectSetting(path, project);
    }
    if (writer == QLatin1String("project list")) {
        QVector<ProjectItem> list;
        for (int i = 0; i < lines; ++i)
            list.append({QStringLiteral("工程%1").arg(i), true, QStringLiteral("/p/%1.qvpro").arg(i)});
        return XmlOperate().WriteProjectList(path, list);
    }
    if (writer == QLatin1String("presets")) {
        QVector<PresetValue> list;
        for (int i = 0; i < lines; ++i) {
            PresetValue preset;
            preset.setPresetName(QStringLiteral("预设%1").arg(i));
            preset.setPresetType(1);
            list.append(preset);
        }
        return XmlOperate().WritePresetList(path, list);
    }
    // The work-folder copy of a UTF-8 script (writeScriptSource).
    return convertTextFileToLocal(path + QStringLiteral(".source"), path) == ConvertedFromUtf8;
}

// Writes the input that the last branch of writeWith() reads, for "old.out" the file
// "old.out.source". It has to exist before a test lists the folder, or it would count as a stray
// file.
bool writeScriptSource(const QString &path, int lines)
{
    QByteArray script;
    for (int i = 0; i < lines; ++i)
        script += QStringLiteral("第%1行的脚本文本，写得长一些\n").arg(i).toUtf8();
    return writeFileBytes(path + QStringLiteral(".source"), script);
}

// A folder that takes no new file while the file in it stays writable. Root
// passes any mode bits, so its override capability is dropped meanwhile.
class ClosedFolder
{
public:
    explicit ClosedFolder(const QString &folder) : m_folder(folder)
    {
        // Without write permission on the folder no entry can be added or renamed in it, while a
        // file already there keeps its own mode and can still be opened for writing.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        if (geteuid() != 0)
            return;
        // Pid 0 means the calling thread. Version 3 of the interface spreads the capability bits
        // over two 32-bit structures, hence the arrays of two; CAP_DAC_OVERRIDE lies in the first.
        m_header = {_LINUX_CAPABILITY_VERSION_3, 0};
        syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // Only the effective set loses the bit. It stays in the permitted set, which is what lets
        // the destructor raise it again.
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_dropped = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    // Has to run before the QTemporaryDir around it is destroyed, as the files in a folder without
    // write permission cannot be deleted. The tests put the object in an inner block for this
    // reason, and also so that later checks see an open folder.
    ~ClosedFolder()
    {
        if (m_dropped)
            syscall(SYS_capset, &m_header, m_saved);
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // True when a new file really cannot be made in the folder.
    bool isClosed() const
    {
        // Tries it out instead of trusting the mode bits, since dropping the capability can fail.
        // The probe is removed again to keep the folder listing unchanged.
        QFile probe(m_folder + QStringLiteral("/probe"));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

private:
    QString m_folder;
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};

// Runs a write of path in a child process that is killed once half the new
// content reached the file; true when it ended so.
bool killedWhileWriting(const QString &path, InPlaceRewrite inPlace)
{
    // The write runs in a forked child because SIGKILL ends a process without destructors or any
    // other cleaning up. What the child leaves on disk is therefore what a real kill would leave.
    const pid_t child = ::fork();
    if (child == 0) {
        writeFileSafely(path, [](QIODevice &device) {
            device.write(QByteArray(4096, 'n'));
            // Without the flush the 4096 bytes could still sit in the device's buffer and die with
            // the process, leaving nothing half-written to test.
            static_cast<QFileDevice &>(device).flush();
            ::kill(::getpid(), SIGKILL);
            return true;
        }, inPlace);
        ::_exit(0);
    }
    int status = 0;
    // A failed fork gives -1 and counts as false. A child whose write never reached the callback
    // ends through _exit(0), which is no signal, so that is false as well.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status)
        && WTERMSIG(status) == SIGKILL;
}

} // namespace

class TestSafeWrite final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestFolders(); }

    void everyWriterKeepsOldFileUnderSizeLimit_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("limit");
        // The names select the branch in writeWith(). "script copy" matches none of them and so
        // reaches the conversion at its end.
        const char *const writers[] = {"srt", "srt GBK", "txt", "lrc", "ass", "vtt", "project",
                                       "project list", "presets", "script copy"};
        for (const char *writer : writers) {
            // Small: every byte waits in the write buffer until the final flush.
            QTest::addRow("%s small", writer) << writer << 40 << 512;
            // Here the content is far beyond the 64 KiB limit, so the failure comes while data is
            // still being written.
            QTest::addRow("%s large", writer) << writer << 4000 << 64 * 1024;
        }
        // A long SubRip file goes out in pieces: the limit meets a later piece.
        QTest::addRow("srt in pieces") << "srt" << 30000 << 600 * 1024;
    }
    void everyWriterKeepsOldFileUnderSizeLimit()
    {
        QFETCH(QString, writer);
        QFETCH(int, lines);
        QFETCH(int, limit);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.out"));
        const QByteArray old = "old content\r\n";
        QVERIFY(writeFileBytes(path, old));
        QVERIFY(writeScriptSource(path, lines));
        // Taken after both files were made: the listing holds old.out and old.out.source, and the
        // failed write must add nothing to it.
        const QStringList before = entriesOf(dir.path());
        bool written = true;
        {
            // Applies to the whole process, so the block keeps it to the one write; the reads and
            // the second write below need it gone.
            FileSizeLimit limited{rlim_t(limit)};
            QVERIFY(limited.isSet());
            written = writeWith(writer, path, lines);
        }
        QVERIFY(!written);
        QCOMPARE(readBytes(path), old);
        QCOMPARE(entriesOf(dir.path()), before);
        // Without the limit the same writer succeeds.
        QVERIFY(writeWith(writer, path, lines));
        // Shows that the limit really was below the full size, so the failure above came from the
        // limit and not from some other fault of the writer.
        QVERIFY(readBytes(path).size() > limit);
    }

    void inPlaceRewriteWhereFolderTakesNoFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.srt"));
        // Much longer than the three entries written over it, so a rewrite in place also has to
        // shorten the file.
        QVERIFY(writeFileBytes(path, QByteArray(100000, 'x')));
        const QStringList workFiles = entriesOf(g_tempWavFolder);
        {
            ClosedFolder closed(dir.path());
            if (!closed.isClosed())
                SKIP_OR_FAIL("the folder cannot be closed for this user");
            // No temporary file can be made beside list.srt here, so success means that the
            // existing file itself was rewritten.
            QVERIFY(exportSrtFile(manyEntries(3), path, "UTF-8"));
            QVERIFY(!XmlOperate().WriteProjectList(path, {}));  // project files take no in-place write
        }
        SrtEntryList back;
        QVERIFY(loadSubtitleResultFile(path, back));
        QCOMPARE(back.size(), 3);
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("list.srt")});
        QCOMPARE(entriesOf(g_tempWavFolder), workFiles);  // the copy of the old content is gone
    }

    // The row name of a writer doubles as the file suffix, as in "old.srt". The second row is long
    // enough to be written in several pieces, so the failure can come after earlier pieces have
    // overwritten the old content.
    void inPlaceRewriteFailingHalfWayKeepsOldContent_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("lines");
        QTest::addRow("srt") << "srt" << 2000;
        QTest::addRow("srt in pieces") << "srt" << 20000;
        QTest::addRow("ass") << "ass" << 2000;
        QTest::addRow("vtt") << "vtt" << 2000;
    }
    void inPlaceRewriteFailingHalfWayKeepsOldContent()
    {
        QFETCH(QString, writer);
        QFETCH(int, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.") + writer);
        QVERIFY(writeWith(writer, path, lines));
        const QByteArray old = readBytes(path);
        const QStringList workFiles = entriesOf(g_tempWavFolder);
        bool written = true;
        {
            ClosedFolder closed(dir.path());
            if (!closed.isClosed())
                SKIP_OR_FAIL("the folder cannot be closed for this user");
            // The copy of the old content needs old.size() bytes and fits under this limit, as
            // does putting it back. The new content has half as many lines again, 3000 instead of
            // 2000, and goes well past the extra 4096 bytes, so the write breaks off after the
            // file was touched.
            FileSizeLimit limited{rlim_t(old.size() + 4096)};
            QVERIFY(limited.isSet());
            written = writeWith(writer, path, lines * 3 / 2);
        }
        QVERIFY(!written);
        // Sizes come first because a mismatch prints two numbers, while the content check below
        // only reports false.
        QCOMPARE(readBytes(path).size(), old.size());
        QVERIFY(readBytes(path) == old);
        QCOMPARE(entriesOf(g_tempWavFolder), workFiles);
    }

    // The new file takes the old one's mode; a link stays a link to it.
    void replacedFileKeepsModeAndLink()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("own.srt"));
        QVERIFY(writeFileBytes(path, "old"));
        const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, mode));
        const QString link = dir.filePath(QStringLiteral("link.srt"));
        QVERIFY(QFile::link(path, link));
        // Written through the link on purpose: a rename onto the link's own path would put a plain
        // file there and leave own.srt with "old".
        QVERIFY(writeFileSafely(link, "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readBytes(path), QByteArray("new"));
        // Qt also reports the rights of the current user as ReadUser and WriteUser. They were not
        // part of the mode set above, so they are masked out before comparing.
        QCOMPARE(QFile::permissions(path) & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser), mode);
        QCOMPARE(entriesOf(dir.path()), (QStringList{QStringLiteral("link.srt"), QStringLiteral("own.srt")}));
    }

    // A rewrite in place destroys the old content as it goes. Where no copy can be kept, it must
    // be refused before the first byte, with an error text for the caller.
    void inPlaceRewriteRefusedWithoutCopyOfOldContent_data()
    {
        QTest::addColumn<QString>("folder");  // in the test's folder; empty: none at all
        QTest::addRow("work folder missing") << QStringLiteral("missing");
        QTest::addRow("no work folder") << QString();
    }
    void inPlaceRewriteRefusedWithoutCopyOfOldContent()
    {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.srt"));
        const QByteArray old = "1\r\n00:00:00,000 --> 00:00:01,000\r\nA\r\n\r\n";
        QVERIFY(writeFileBytes(path, old));
        const QString workFolder = g_tempWavFolder;
        // The "missing" row points to a folder that is never made, the other row leaves the path
        // empty.
        g_tempWavFolder = folder.isEmpty() ? QString() : dir.filePath(folder);
        QString error;
        bool written = true;
        {
            ClosedFolder closed(dir.path());
            if (!closed.isClosed())
                SKIP_OR_FAIL("the folder cannot be closed for this user");
            written = writeFileSafely(path, "new", InPlaceRewrite::Allowed, &error);
        }
        g_tempWavFolder = workFolder;
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(readBytes(path), old);
    }

    // A write killed between its temporary file and the rename leaves the
    // temporary file, named after the file; the next write of the same file
    // removes it. Files of other files, of a write still running and of the
    // user stay.
    void leftoverOfKilledWriteRemovedByNextWrite_data()
    {
        // An empty name asks for a real leftover from a killed child; otherwise a file of that
        // name is planted. `held` puts a lock on the leftover.
        QTest::addColumn<QString>("otherName");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("removed");
        QTest::addRow("the same file's") << QString() << false << true;
        QTest::addRow("a running write's") << QString() << true << false;
        // The form is right, but the name before ".quvexa-" is that of b.srt, while the test
        // writes a.srt.
        QTest::addRow("another file's") << "b.srt.quvexa-AbC123.tmp" << false << false;
        // "notes" has five characters where a temporary file's token has six, so the name does not
        // fit the pattern.
        QTest::addRow("the user's own") << "a.srt.quvexa-notes.tmp" << false << false;
    }
    void leftoverOfKilledWriteRemovedByNextWrite()
    {
        QFETCH(QString, otherName);
        QFETCH(bool, held);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.srt"));
        QVERIFY(writeFileBytes(path, "old"));
        QString leftover;
        if (otherName.isEmpty()) {
            // With the in-place way refused the new bytes go to a temporary file only, so the kill
            // leaves a.srt at "old".
            QVERIFY(killedWhileWriting(path, InPlaceRewrite::Refused));
            QCOMPARE(readBytes(path), QByteArray("old"));
            const QStringList left = entriesOf(dir.path()).filter(QStringLiteral(".quvexa-"));
            QCOMPARE(left.size(), 1);
            QVERIFY2(QRegularExpression(QStringLiteral("^a\\.srt\\.quvexa-\\w{6}\\.tmp$")).match(left.first()).hasMatch(),
                     qPrintable(left.first()));
            leftover = dir.filePath(left.first());
        } else {
            leftover = dir.filePath(otherName);
            QVERIFY(writeFileBytes(leftover, "x"));
        }
        // Lives to the end of the test, so a lock taken here lasts through the next write. flock()
        // locks belong to the opened file, not to the process, so a second open in this same
        // process meets the lock as a foreign one.
        QFile holder(leftover);
        if (held) {
            QVERIFY(holder.open(QIODevice::ReadOnly));
            QCOMPARE(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
        }
        QVERIFY(writeFileSafely(path, "new"));
        QCOMPARE(readBytes(path), QByteArray("new"));
        QCOMPARE(QFile::exists(leftover), !removed);
        // One entry is a.srt alone, two are a.srt and the leftover.
        QCOMPARE(entriesOf(dir.path()).size(), removed ? 1 : 2);
    }

    // An in-place rewrite killed half-way leaves the file half new and the
    // old content's copy in the work folder; the next start puts it back.
    // The copy of a rewrite still running is left alone; a file removed
    // since is not made again.
    void killedRewriteRestoredAtStart_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("removed");
        // The child writes 4096 bytes before it dies: more than this whole file of 100, but only a
        // small part of the 2000000 in the next row.
        QTest::addRow("small file") << 100 << false << false;
        QTest::addRow("large file") << 2000000 << false << false;
        QTest::addRow("rewrite still running") << 100 << true << false;
        QTest::addRow("file removed since") << 100 << false << true;
    }
    void killedRewriteRestoredAtStart()
    {
        QFETCH(int, size);
        QFETCH(bool, held);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.srt"));
        const QByteArray old(size, 'o');
        QVERIFY(writeFileBytes(path, old));
        const QStringList workFiles = entriesOf(g_tempWavFolder);
        {
            ClosedFolder closed(dir.path());
            if (!closed.isClosed())
                SKIP_OR_FAIL("the folder cannot be closed for this user");
            QVERIFY(killedWhileWriting(path, InPlaceRewrite::Allowed));
        }
        // Proves that the kill hit the file itself, so there is something to restore.
        QVERIFY(readBytes(path) != old);
        QStringList copies = entriesOf(g_tempWavFolder);
        // Takes away what was in the work folder before, so that just the copy made by the killed
        // child is left.
        for (const QString &name : workFiles)
            copies.removeOne(name);
        QCOMPARE(copies.size(), 1);
        QVERIFY2(copies.first().startsWith(QStringLiteral("rewrite-")) && copies.first().endsWith(QStringLiteral(".tmp")),
                 qPrintable(copies.first()));
        // Stands in for the process of a running rewrite by locking its copy.
        QFile holder(QDir(g_tempWavFolder).filePath(copies.first()));
        if (held) {
            QVERIFY(holder.open(QIODevice::ReadOnly));
            QCOMPARE(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
        }
        if (removed)
            QVERIFY(QFile::remove(path));
        // The result counts copies dealt with, not files restored: for the file removed since it
        // is 1 as well, although nothing is written back and the copy just goes.
        QCOMPARE(restoreInterruptedRewrites(g_tempWavFolder), held ? 0 : 1);
        if (held) {
            QVERIFY(readBytes(path) != old);
            // Closing drops the lock, after which the same copy counts as left behind and is put
            // back.
            holder.close();
            QCOMPARE(restoreInterruptedRewrites(g_tempWavFolder), 1);
        }
        QCOMPARE(readBytes(path), removed ? QByteArray("<missing>") : old);
        QCOMPARE(entriesOf(g_tempWavFolder), workFiles);
        // Nothing left: the next start has nothing to do.
        QCOMPARE(restoreInterruptedRewrites(g_tempWavFolder), 0);
    }

};

QTEST_GUILESS_MAIN(TestSafeWrite)
#include "test_safewrite.moc"
