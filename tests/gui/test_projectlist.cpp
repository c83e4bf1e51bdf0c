/*
 * Checks that the project list stays the same in the three places that hold it: g_projectList, the
 * list file on disk and the rows of a ProjectContentWidget. Tests first write project files and a
 * list file, then build the panel, which reads the list at that moment, and then act through a
 * button, a row or a slot. FakeDialogs hands out prepared answers and records what was asked.
 * init() clears the globals and the list file but leaves the shared folder alone, so files from
 * earlier rows stay there. The last test covers the save button of MainTitleWidget when a write
 * fails.
 */
#include "appstate.h"
#include "guitestsupport.h"
#include "fakedialogs.h"
#include "filesizelimit.h"
#include "infotipwidget.h"
#include "maintitlewidget.h"
#include "projectcontentwidget.h"
#include "projectlistitem.h"
#include "projectliststore.h"
#include "settings.h"
#include "signalproxy.h"
#include "testbytes.h"
#include "testenv.h"
#include "xmloperate.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Low byte first whatever the machine's own order: 0x1234 becomes 34 12.
QByteArray le16(quint16 v) { return QByteArray(1, char(v & 0xff)) + char(v >> 8); }
// The low half goes first and le16() orders the bytes within each half, so 16 becomes 10 00 00 00.
QByteArray le32(quint32 v) { return le16(quint16(v & 0xffff)) + le16(quint16(v >> 16)); }

// A short PCM WAV of silence.
void writeWav(const QString &path, quint32 rate, quint16 channels)
{
    // A tenth of a second at two bytes a sample: 16000 Hz mono gives 1600 * 2 * 1 = 3200 bytes.
    const quint32 dataBytes = rate / 10 * 2 * channels;
    // The RIFF size leaves out its own first 8 bytes, hence 36 plus the data for a header of 44.
    // Byte rate and frame size are derived from the same rate and channels as the data, so the
    // header agrees with what follows.
    QByteArray bytes = "RIFF" + le32(36 + dataBytes) + "WAVEfmt " + le32(16) + le16(1) + le16(channels) + le32(rate)
        + le32(rate * 2 * channels) + le16(quint16(2 * channels)) + le16(16) + "data" + le32(dataBytes);
    bytes.append(QByteArray(int(dataBytes), '\0'));
    QFile file(path);
    // A failed QVERIFY records the failure and returns from this helper alone; the calling test
    // carries on. It also needs a function returning void.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One line by default, since a project with neither media nor lines counts as unusable;
// unusableProjectFile() asks for exactly that with no media and 0 lines.
void writeProject(const QString &path, const QString &media, int lines = 1, const QString &wav = QString())
{
    _ProjectSetting setting;
    setting.MultimediaFile = media;
    setting.WavFilePath = wav;
    setting.TotalTime = 12.5;
    for (int i = 0; i < lines; ++i) {
        SubtitleLine line;
        line.begintime = QStringLiteral("00:00:01,000");
        line.endtime = QStringLiteral("00:00:02,000");
        line.text = QStringLiteral("第%1行").arg(i + 1);
        setting.SrtListData.append(line);
    }
    QVERIFY(XmlOperate().WriteProjectSetting(path, setting));
}

// The panel reads the list file when it is built.
void storeList(const QVector<ProjectItem> &list)
{
    QVERIFY(XmlOperate().WriteProjectList(projectListFilePath(), list));
}

// The result of the read is ignored on purpose: with no list file the list stays empty, and
// addEntryRules() relies on that to see that nothing was written.
QVector<ProjectItem> listOnDisk()
{
    QVector<ProjectItem> list;
    XmlOperate().ReadProjectList(projectListFilePath(), list);
    return list;
}

// Keeps the order, so comparing names also checks the order of the entries.
QStringList names(const QVector<ProjectItem> &list)
{
    QStringList result;
    for (const ProjectItem &item : list)
        result << item.name;
    return result;
}

int rowCount(ProjectContentWidget &panel)
{
    // Rows removed with deleteLater() remain children of the panel until the event loop deletes
    // them. This carries out those deletions now; otherwise old rows would be counted along with
    // the new ones. Row pointers fetched earlier may be dangling afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return panel.findChildren<ProjectListItem *>().size();
}

} // namespace

class TestProjectList final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void openAddsEntry_data();
    void openAddsEntry();
    void cancelledOpenChangesNothing();
    void unusableProjectFile_data();
    void unusableProjectFile();
    void rowCommands_data();
    void rowCommands();
    void missingProjectFile();
    void missingMedia_data();
    void missingMedia();
    void wavPerMediaPath();
    void listReadAtStartAndRefreshedOnUpdate();
    void addEntryRules_data();
    void addEntryRules();
    void otherInstanceEntriesKept_data();
    void otherInstanceEntriesKept();
    void damagedListKeptAsideAndSaidOnce_data();
    void damagedListKeptAsideAndSaidOnce();
    void damagedListNotKeptAsideStays();
    void saveReportsEitherFileFailing_data();
    void saveReportsEitherFileFailing();

private:
    // Shared by all tests of the run and removed with the object. Two tests that use the same file
    // name overwrite each other's file, so each writes its own before use.
    QTemporaryDir m_dir;
};

void TestProjectList::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    QVERIFY(m_dir.isValid());
}

void TestProjectList::init()
{
    g_projectList.clear();
    // Without this a test that stores no list of its own would start with the entries of the one
    // before.
    QFile::remove(projectListFilePath());
    // A marker that is no real folder. Tests that expect the last used folder to stay unchanged
    // compare against it.
    g_folderPath = QStringLiteral("/nowhere");
    g_currentProjectPath.clear();
    g_projectSetting = _ProjectSetting();
}

// An entry is identified by its path, compared with letter case. Opening a listed path adds
// nothing and keeps the name already there, which is why "listed" is expected and not "twice".
void TestProjectList::openAddsEntry_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("listedBefore");  // file names under the test folder
    QTest::addColumn<QStringList>("expectedNames");
    QTest::addRow("named from file name") << "lecture.qvpro" << QStringList() << QStringList{"lecture"};
    QTest::addRow("name up to first dot") << "a.b.qvpro" << QStringList() << QStringList{"a"};
    QTest::addRow("same path twice") << "twice.qvpro" << QStringList{"twice.qvpro"} << QStringList{"listed"};
    QTest::addRow("other letter case is another entry")
        << "Case.qvpro" << QStringList{"case.qvpro"} << QStringList{"listed", "Case"};
}

void TestProjectList::openAddsEntry()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, listedBefore);
    QFETCH(QStringList, expectedNames);

    const QString media = m_dir.filePath(QStringLiteral("speech.wav"));
    writeWav(media, 16000, 1);
    const QString project = m_dir.filePath(fileName);
    writeProject(project, media);
    QVector<ProjectItem> before;
    // Given a name that no file here has, so an entry that was kept can be told from one made by
    // opening the file.
    for (const QString &listed : listedBefore)
        before.append({QStringLiteral("listed"), false, m_dir.filePath(listed)});
    storeList(before);
    // Taken after the list is stored and before the panel exists, so any later rewrite would be
    // the panel's doing.
    const QDateTime listWritten = QFileInfo(projectListFilePath()).lastModified();

    ProjectContentWidget panel;
    FakeDialogs dialogs({project});
    QSignalSpy opened(g_signalProxy, &SignalProxy::signal_OpenNewProject);
    panel.slot_clickOpenButton();

    // Exactly one dialog: the file chooser, with no message after it.
    QCOMPARE(dialogs.asked.size(), 1);
    QCOMPARE(dialogs.asked[0].kind, QStringLiteral("openFile"));
    QCOMPARE(dialogs.asked[0].caption, QStringLiteral("打开工程文件"));
    QCOMPARE(dialogs.asked[0].filter, QStringLiteral("工程文件(*.qvpro)"));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(g_currentProjectPath, project);
    // The folder of the chosen file is remembered twice, in the global for this run and in the
    // settings for the next.
    QCOMPARE(g_folderPath, m_dir.path());
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/FolderPath")), m_dir.path());
    QCOMPARE(g_projectSetting.MultimediaFile, media);
    // A 16 kHz mono WAV is its own work WAV.
    QCOMPARE(g_projectSetting.WavFilePath, media);
    QCOMPARE(names(g_projectList), expectedNames);
    QCOMPARE(g_projectList.last().path, project);
    QCOMPARE(rowCount(panel), expectedNames.size());
    // True when opening added an entry: the list file then holds it and it is marked done. In the
    // "same path twice" row one entry is listed and one expected, so the other branch checks that
    // the file was left alone and the entry kept its state.
    if (listedBefore.isEmpty() || expectedNames.size() > listedBefore.size()) {
        QCOMPARE(names(listOnDisk()), expectedNames);
        QVERIFY(g_projectList.last().state);
    } else {
        QCOMPARE(QFileInfo(projectListFilePath()).lastModified(), listWritten);  // not rewritten
        QVERIFY(!g_projectList.last().state);
    }
}

void TestProjectList::cancelledOpenChangesNothing()
{
    ProjectContentWidget panel;
    FakeDialogs dialogs;  // no answer: cancelled
    QSignalSpy opened(g_signalProxy, &SignalProxy::signal_OpenNewProject);
    panel.slot_clickOpenButton();
    QCOMPARE(dialogs.count(QStringLiteral("openFile")), 1);
    QCOMPARE(opened.count(), 0);
    // Still the marker set by init(), so a cancelled chooser does not touch the remembered folder.
    QCOMPARE(g_folderPath, QStringLiteral("/nowhere"));
    QVERIFY(g_projectList.isEmpty());
}

// Two kinds of bad file, each reached in two ways: through the chooser, where the project is not
// listed, and through its row, where it is and has to be removed.
void TestProjectList::unusableProjectFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("byRow");
    const QByteArray garbage = "this is not a project";
    QTest::addRow("unreadable, open") << garbage << false;
    QTest::addRow("unreadable, row") << garbage << true;
    QTest::addRow("no media and no lines, open") << QByteArray() << false;
    QTest::addRow("no media and no lines, row") << QByteArray() << true;
}

void TestProjectList::unusableProjectFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, byRow);
    const QString project = m_dir.filePath(QStringLiteral("bad.qvpro"));
    // Empty content stands for a well-formed project file with no media and no lines, as opposed
    // to one that cannot be parsed.
    if (content.isEmpty()) {
        writeProject(project, QString(), 0);
    } else {
        QFile file(project);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // The project opened before must not come back under this file's name.
    g_projectSetting.MultimediaFile = QStringLiteral("/earlier/film.mp4");
    QVector<ProjectItem> listed{{QStringLiteral("keep"), true, m_dir.filePath(QStringLiteral("keep.qvpro"))}};
    // Appended second, so its row is 1, the index used to enter it below.
    if (byRow)
        listed.append({QStringLiteral("bad"), true, project});
    storeList(listed);

    ProjectContentWidget panel;
    QSignalSpy opened(g_signalProxy, &SignalProxy::signal_OpenNewProject);
    FakeDialogs dialogs({project});
    if (byRow)
        panel.slot_EnterProject(1);
    else
        panel.slot_clickOpenButton();

    QCOMPARE(dialogs.questionsSeen(), QStringList{"提示|工程文件无效！"});
    QCOMPARE(opened.count(), 0);
    QCOMPARE(g_projectSetting.MultimediaFile, QStringLiteral("/earlier/film.mp4"));
    // The outcome is the same in both cases for different reasons: by row the bad entry is taken
    // out, by the chooser it is not added.
    QCOMPARE(names(g_projectList), QStringList{"keep"});
    QCOMPARE(rowCount(panel), 1);
    if (byRow)
        QCOMPARE(names(listOnDisk()), QStringList{"keep"});
}

// The command is a word with an optional row number, which the test splits off with section().
void TestProjectList::rowCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("delete first row") << "delete 0" << QStringList{"b", "c"};
    QTest::addRow("delete last row") << "delete 2" << QStringList{"a", "b"};
    QTest::addRow("delete outside the list") << "delete 7" << QStringList{"a", "b", "c"};
    QTest::addRow("clear all") << "clear" << QStringList();
}

void TestProjectList::rowCommands()
{
    QFETCH(QString, command);
    QFETCH(QStringList, expected);
    QVector<ProjectItem> listed;
    for (const char *name : {"a", "b", "c"})
        listed.append({QLatin1String(name), false, m_dir.filePath(QLatin1String(name) + QStringLiteral(".qvpro"))});
    storeList(listed);

    ProjectContentWidget panel;
    QCOMPARE(rowCount(panel), 3);
    if (command == QLatin1String("clear")) {
        panel.findChild<QToolButton *>(QStringLiteral("toolButton_Clearall"))->click();
    } else {
        const int index = command.section(QLatin1Char(' '), 1).toInt();
        const auto rows = panel.findChildren<ProjectListItem *>();
        // Row 7 does not exist, so there is no button to click and the slot is called directly. It
        // must ignore an index outside the list.
        if (index < rows.size())
            rows.at(index)->findChild<QToolButton *>(QStringLiteral("toolButton_Delete"))->click();
        else
            panel.slot_deleteProjectItem(index);
    }
    QCOMPARE(names(g_projectList), expected);
    QCOMPARE(names(listOnDisk()), expected);
    // Also deletes the rows that were replaced, so the search that follows finds the new ones
    // alone.
    QCOMPARE(rowCount(panel), expected.size());
    // Rows are numbered anew after a rebuild.
    const auto rows = panel.findChildren<ProjectListItem *>();
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows.at(i)->getIndex(), i);
}

void TestProjectList::missingProjectFile()
{
    // Neither project file exists, yet only the first entry is expected to go: opening a row
    // checks that row's file and leaves the others as they are.
    storeList({{QStringLiteral("gone"), true, m_dir.filePath(QStringLiteral("gone.qvpro"))},
               {QStringLiteral("other"), true, m_dir.filePath(QStringLiteral("other.qvpro"))}});
    ProjectContentWidget panel;
    QSignalSpy opened(g_signalProxy, &SignalProxy::signal_OpenNewProject);
    FakeDialogs dialogs;
    // Sent to the row widget, so the path from a double click on a row to the panel is tested too.
    QTest::mouseDClick(panel.findChildren<ProjectListItem *>().first(), Qt::LeftButton);

    QCOMPARE(dialogs.questionsSeen(), QStringList{"提示|工程文件不存在！"});
    QCOMPARE(opened.count(), 0);
    QCOMPARE(names(g_projectList), QStringList{"other"});
    QCOMPARE(names(listOnDisk()), QStringList{"other"});
    QCOMPARE(rowCount(panel), 1);
}

// The project is rewritten only if the user agrees to search and then picks a file. The last two
// rows have a file answer ready to show that it is not used when the question is declined or
// closed.
void TestProjectList::missingMedia_data()
{
    QTest::addColumn<Reply>("answer");
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<bool>("rewritten");
    QTest::addRow("find file") << Reply::Ok << true << true;
    QTest::addRow("find file, dialog cancelled") << Reply::Ok << false << false;
    QTest::addRow("ignore") << Reply::Cancel << true << false;
    QTest::addRow("close button") << Reply::Dismissed << true << false;
}

// A project whose media has vanished must still open, keeping its lines. What varies is whether
// the new media path is written back to the project file.
void TestProjectList::missingMedia()
{
    QFETCH(Reply, answer);
    QFETCH(bool, chooseFile);
    QFETCH(bool, rewritten);
    const QString project = m_dir.filePath(QStringLiteral("moved.qvpro"));
    const QString oldMedia = QStringLiteral("/vanished/talk.mp4");
    writeProject(project, oldMedia, 2, QStringLiteral("/vanished/talk.wav"));
    // writeWav() does not create folders, so this one has to exist first.
    QDir(m_dir.path()).mkpath(QStringLiteral("media"));
    const QString newMedia = m_dir.filePath(QStringLiteral("media/talk.wav"));
    writeWav(newMedia, 16000, 1);
    storeList({{QStringLiteral("moved"), true, project}});

    ProjectContentWidget panel;
    FakeDialogs dialogs;
    // Without a prepared answer the chooser counts as cancelled.
    if (chooseFile)
        dialogs.fileAnswers << newMedia;
    dialogs.replies << answer;
    QSignalSpy opened(g_signalProxy, &SignalProxy::signal_OpenNewProject);
    panel.slot_EnterProject(0);

    QCOMPARE(dialogs.questionsSeen(), QStringList{"找不到媒体文件|无法定位当前工程指定的媒体文件，是否手动查找?"});
    const Question &question = dialogs.asked.first().question;
    QCOMPARE(question.okText, QStringLiteral("查找文件"));
    QCOMPARE(question.cancelText, QStringLiteral("忽略"));
    QStringList captions;
    // Collects the choosers among the recorded dialogs, so that the question itself is left out
    // and a chooser opened without consent would show.
    for (const AskedDialog &asked : qAsConst(dialogs.asked))
        if (asked.kind == QLatin1String("openFile"))
            captions << asked.caption;
    QCOMPARE(captions, answer == Reply::Ok ? QStringList{"打开音视频文件"} : QStringList());
    // The project opens either way.
    QCOMPARE(opened.count(), 1);
    QCOMPARE(g_currentProjectPath, project);
    // Read into a separate object, so the file is checked on its own and not by way of the global
    // that was just updated.
    _ProjectSetting onDisk;
    QVERIFY(XmlOperate().ReadProjectSetting(project, onDisk));
    QCOMPARE(onDisk.SrtListData.size(), 2);
    if (rewritten) {
        QCOMPARE(onDisk.MultimediaFile, newMedia);
        // The stored WAV belonged to the old media, so its path is cleared in the file along with
        // the change.
        QCOMPARE(onDisk.WavFilePath, QString());
        QCOMPARE(g_projectSetting.MultimediaFile, newMedia);
        // The remembered folder follows the media that was found. Without a new file it stays at
        // the marker from init().
        QCOMPARE(g_folderPath, m_dir.filePath(QStringLiteral("media")));
    } else {
        QCOMPARE(onDisk.MultimediaFile, oldMedia);
        QCOMPARE(g_projectSetting.MultimediaFile, oldMedia);
        QCOMPARE(g_folderPath, QStringLiteral("/nowhere"));
    }
    QCOMPARE(names(g_projectList), QStringList{"moved"});
}

// Media that is not 16 kHz mono needs a work WAV in the temporary folder. Its name must depend on
// the whole media path: if it came from the file name alone, both projects here would share one
// WAV and the second would get the first one's audio.
void TestProjectList::wavPerMediaPath()
{
    // Two media files of one name in different folders, neither 16 kHz mono.
    QStringList wavs;
    ProjectContentWidget panel;
    for (const char *folder : {"one", "two"}) {
        QDir(m_dir.path()).mkpath(QLatin1String(folder));
        const QString media = m_dir.filePath(QLatin1String(folder) + QStringLiteral("/talk.wav"));
        // 8000 Hz stereo, so the file cannot serve as its own work WAV as the one in
        // openAddsEntry() does.
        writeWav(media, 8000, 2);
        const QString project = m_dir.filePath(QLatin1String(folder) + QStringLiteral("/talk.qvpro"));
        // The stored WAV path leads nowhere, so the panel cannot take it over and has to work out
        // a new one.
        writeProject(project, media, 1, QStringLiteral("/no/such.wav"));
        // Set in memory alone, after the panel was built. Entering row 0 takes the path from this
        // global list.
        g_projectList = {{QStringLiteral("talk"), true, project}};
        panel.slot_EnterProject(0);
        QCOMPARE(g_currentProjectPath, project);
        wavs << g_projectSetting.WavFilePath;
        QVERIFY2(QFileInfo(wavs.last()).absolutePath() == QDir(g_tempWavFolder).absolutePath(), qPrintable(wavs.last()));
        // Not converted on the GUI thread: the editor's worker makes it.
        QVERIFY2(!QFile::exists(wavs.last()), qPrintable(wavs.last()));
    }
    QVERIFY(wavs.at(0) != wavs.at(1));
}

void TestProjectList::listReadAtStartAndRefreshedOnUpdate()
{
    // Something other than the file's content, to show that building the panel replaces the list
    // in memory and does not add to it.
    g_projectList = {{QStringLiteral("stale"), false, QStringLiteral("/x.qvpro")}};
    storeList({{QStringLiteral("done"), true, QStringLiteral("/a.qvpro")},
               {QStringLiteral("todo"), false, QStringLiteral("/b.qvpro")}});
    ProjectContentWidget panel;
    QCOMPARE(names(g_projectList), (QStringList{"done", "todo"}));
    const auto rows = panel.findChildren<ProjectListItem *>();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0)->findChild<QLabel *>(QStringLiteral("label_State"))->text(), QStringLiteral("字幕已生成"));
    QCOMPARE(rows.at(1)->findChild<QLabel *>(QStringLiteral("label_State"))->text(), QStringLiteral("字幕未生成"));
    QCOMPARE(rows.at(1)->findChild<QLabel *>(QStringLiteral("label_Path"))->toolTip(), QStringLiteral("/b.qvpro"));

    // A finished batch job: the list changes on the GUI thread, the
    // notification may come from the worker.
    QVERIFY(addProjectListEntry({QStringLiteral("batch"), true, QStringLiteral("/c.qvpro")}, true));
    // The panel lives on the GUI thread, which is blocked in wait() while the signal is sent. The
    // update can therefore run only once the event loop turns again, which is why the row count is
    // polled afterwards.
    QThread *worker = QThread::create([] { emit g_signalProxy->signal_UpdateList(); });
    worker->start();
    QVERIFY(worker->wait(5000));
    // A QThread must not be destroyed while running, so this has to follow the successful wait.
    delete worker;
    QTRY_COMPARE(rowCount(panel), 3);
    QCOMPARE(names(listOnDisk()), (QStringList{"done", "todo", "batch"}));
}

// markExisting decides what happens to a path already listed: with it the old entry is marked
// done, without it nothing changes. An entry added for a new path leaves the first one's state
// alone.
void TestProjectList::addEntryRules_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("markExisting");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("firstState");
    QTest::addRow("new path") << "/new.qvpro" << false << true << 2 << false;
    QTest::addRow("same path") << "/old.qvpro" << false << false << 1 << false;
    QTest::addRow("same path, marked") << "/old.qvpro" << true << true << 1 << true;
    QTest::addRow("other case") << "/OLD.qvpro" << true << true << 2 << false;
}

void TestProjectList::addEntryRules()
{
    QFETCH(QString, path);
    QFETCH(bool, markExisting);
    QFETCH(bool, changed);
    QFETCH(int, size);
    QFETCH(bool, firstState);
    // init() removed the list file and none is stored here, so the call builds on the entry in
    // memory.
    g_projectList = {{QStringLiteral("old"), false, QStringLiteral("/old.qvpro")}};
    QCOMPARE(addProjectListEntry({QStringLiteral("new"), true, path}, markExisting), changed);
    QCOMPARE(g_projectList.size(), size);
    QCOMPARE(g_projectList.first().state, firstState);
    QCOMPARE(g_projectList.first().name, QStringLiteral("old"));
    // The file is written only when something changed; otherwise there is still none and the list
    // read back is empty.
    QCOMPARE(listOnDisk().size(), changed ? size : 0);
}

// A second running instance wrote the list after this one read it: every
// change here starts from the file, so the other's project stays listed.
void TestProjectList::otherInstanceEntriesKept_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("add") << "add" << QStringList{"a", "b", "other", "new"};
    QTest::addRow("add an entry the other listed") << "add other" << QStringList{"a", "b", "other"};
    QTest::addRow("delete a row") << "delete 0" << QStringList{"b", "other"};
    QTest::addRow("delete a row the other deleted") << "delete 1" << QStringList{"a", "other"};
}

void TestProjectList::otherInstanceEntriesKept()
{
    QFETCH(QString, command);
    QFETCH(QStringList, expected);
    // The same name gives the same path each time, and the path is what makes two entries the same
    // project.
    const auto entry = [this](const char *name) {
        return ProjectItem{QLatin1String(name), false, m_dir.filePath(QLatin1String(name) + QStringLiteral(".qvpro"))};
    };
    storeList({entry("a"), entry("b")});
    ProjectContentWidget panel;
    QCOMPARE(rowCount(panel), 2);
    // Overwrites the file after the panel has read it, in the place of the other instance. For
    // "delete 1" that instance has also removed b.
    storeList(command == QLatin1String("delete 1") ? QVector<ProjectItem>{entry("a"), entry("other")}
                                                    : QVector<ProjectItem>{entry("a"), entry("b"), entry("other")});

    if (command.startsWith(QLatin1String("add"))) {
        // Reports a change for "other" as well: the file has it already, but this instance's list
        // did not.
        QVERIFY(addProjectListEntry(entry(command == QLatin1String("add") ? "new" : "other")));
    } else {
        const int index = command.section(QLatin1Char(' '), 1).toInt();
        // In the "delete 1" row the panel still shows b at index 1, while index 1 in the file is
        // now "other". The entry has to be found by what it is and not by its number, or the wrong
        // project would go.
        panel.findChildren<ProjectListItem *>().at(index)->findChild<QToolButton *>(QStringLiteral("toolButton_Delete"))->click();
        // The rebuilt rows include the entry of the other instance, which this panel had not shown
        // before.
        QCOMPARE(rowCount(panel), expected.size());
    }
    QCOMPARE(names(listOnDisk()), expected);
    QCOMPARE(names(g_projectList), expected);
}

// A list file cut short: the start page shows every whole entry, the damaged
// file is kept aside, the list file holds those entries again, and the user
// is told once.
void TestProjectList::damagedListKeptAsideAndSaidOnce_data()
{
    QTest::addColumn<int>("cutEntries");  // whole entries before the cut
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<QString>("said");  // the notice's first line
    const QString noEntry = QStringLiteral("工程列表文件已损坏，其中没有可读出的完整工程。");
    QTest::addRow("cut inside the fifth entry") << 4 << false << QStringLiteral("工程列表文件已损坏，已读出其中完整的4个工程。");
    QTest::addRow("cut inside the first entry") << 0 << false << noEntry;
    // Well-formed XML with another root counts as damaged too and is put aside in the same way.
    QTest::addRow("another kind of file") << 0 << true << noEntry;
}

void TestProjectList::damagedListKeptAsideAndSaidOnce()
{
    QFETCH(int, cutEntries);
    QFETCH(bool, foreign);
    QFETCH(QString, said);
    const QDir folder = QFileInfo(projectListFilePath()).absoluteDir();
    // init() does not remove the files put aside by earlier rows, and exactly one is expected
    // below.
    for (const QString &name : folder.entryList({QStringLiteral("Prolist.damaged-*")}))
        QFile::remove(folder.filePath(name));
    QVector<ProjectItem> five;
    for (int i = 0; i < 5; ++i)
        five.append({QStringLiteral("工程%1").arg(i), i % 2 == 0, QStringLiteral("/p/%1.qvpro").arg(i)});
    storeList(five);
    QByteArray damaged = readFileBytes(projectListFilePath());
    // Moves to the opening tag of the entry to be cut: no step for the first, four steps for the
    // fifth. The tag is 13 bytes long, so keeping 30 from its start ends the file 17 bytes further
    // on, inside that entry.
    int at = damaged.indexOf("<projectitem>");
    for (int i = 0; i < cutEntries; ++i)
        at = damaged.indexOf("<projectitem>", at + 1);
    damaged = foreign ? QByteArray("<PresetList/>") : damaged.left(at + 30);
    QVERIFY(writeFileBytes(projectListFilePath(), damaged));

    // Outlives the first panel, so that a repeated notice from the second would be counted as
    // well.
    FakeDialogs dialogs;
    {
        ProjectContentWidget panel;
        QCOMPARE(rowCount(panel), cutEntries);
        // The rows are there as soon as the panel is built; the notice may follow later from the
        // event loop.
        QTRY_COMPARE(dialogs.questionTexts().size(), 1);
    }
    const QStringList aside = folder.entryList({QStringLiteral("Prolist.damaged-*.xml")});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(dialogs.questionTexts().first(), said + QStringLiteral("\n损坏的文件已另存为“%1”。").arg(aside.first()));
    // The copy must match byte for byte, so that nothing of the damaged list is lost when the list
    // file is written anew.
    QCOMPARE(readFileBytes(folder.filePath(aside.first())), damaged);
    QCOMPARE(names(listOnDisk()), names(five.mid(0, cutEntries)));

    // The next project listed joins them; nothing more is said.
    QVERIFY(addProjectListEntry({QStringLiteral("新"), true, QStringLiteral("/p/new.qvpro")}));
    // Reads the list file again. It was repaired by the first panel, so there is no damage left to
    // report.
    ProjectContentWidget again;
    QCOMPARE(rowCount(again), cutEntries + 1);
    // Gives a late second notice time to appear before the count is checked.
    QTest::qWait(50);
    QCOMPARE(dialogs.questionTexts().size(), 1);
    QCOMPARE(listOnDisk().size(), cutEntries + 1);
}

// The disk takes no copy of a damaged list: the file stays as it is, the
// whole entries are shown, and the user is told the copy could not be made.
void TestProjectList::damagedListNotKeptAsideStays()
{
    const QDir folder = QFileInfo(projectListFilePath()).absoluteDir();
    // A file put aside by the test before would make the check for none at the end fail.
    for (const QString &name : folder.entryList({QStringLiteral("Prolist.damaged-*")}))
        QFile::remove(folder.filePath(name));
    storeList({{QStringLiteral("工程0"), true, QStringLiteral("/p/0.qvpro")},
               {QStringLiteral("工程1"), false, QStringLiteral("/p/1.qvpro")}});
    QByteArray damaged = readFileBytes(projectListFilePath());
    // Cuts inside the second and last entry, which leaves one whole.
    damaged = damaged.left(damaged.lastIndexOf("<projectitem>") + 30);
    QVERIFY(writeFileBytes(projectListFilePath(), damaged));

    FakeDialogs dialogs;
    {
        // No file can grow past 16 bytes while this object lives, so a copy of the longer damaged
        // list must fail. The panel is built under the limit and destroyed before it is lifted.
        FileSizeLimit full(16);
        QVERIFY(full.isSet());
        ProjectContentWidget panel;
        QCOMPARE(rowCount(panel), 1);
        QTRY_COMPARE(dialogs.questionTexts().size(), 1);
    }
    QCOMPARE(dialogs.questionTexts().first(),
             QStringLiteral("工程列表文件已损坏，已读出其中完整的1个工程。\n损坏的文件无法另存，工程列表文件保持原样。"));
    QVERIFY(folder.entryList({QStringLiteral("Prolist.damaged-*")}).isEmpty());
    // With no copy made, rewriting the list would destroy the sole record of the damaged part, so
    // the file must be unchanged.
    QCOMPARE(readFileBytes(projectListFilePath()), damaged);
}

// On a full disk either file of a save may fail: the save says which and
// shows no "保存成功".
void TestProjectList::saveReportsEitherFileFailing_data()
{
    // 64 bytes are too few for the project file. 16 * 1024 = 16384 let the small project file
    // through and stop the list of 1000 entries, so that each row fails at a different file.
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("notice");
    QTest::addRow("project file") << 64 << "工程保存失败，请检查保存位置是否可写！";
    QTest::addRow("project list") << 16 * 1024 << "工程文件已保存，但工程列表写入失败，请检查磁盘空间！";
}

void TestProjectList::saveReportsEitherFileFailing()
{
    QFETCH(int, limit);
    QFETCH(QString, notice);
    MainTitleWidget bar(nullptr);
    QTemporaryDir dir;
    QVector<ProjectItem> many;
    // The opening and closing tags of an entry take 27 bytes, so 1000 entries exceed 16384 bytes
    // through their tags alone.
    for (int i = 0; i < 1000; ++i)
        many.append({QStringLiteral("工程%1").arg(i), true, dir.filePath(QStringLiteral("%1.qvpro").arg(i))});
    // Written before the limit is set, both so that it succeeds and to have a complete list to
    // compare with later.
    QVERIFY(XmlOperate().WriteProjectList(projectListFilePath(), many));
    const QByteArray list = readFileBytes(projectListFilePath());
    QVERIFY(list.size() > limit);
    g_mediaPath = dir.filePath("talk.mp4");
    FakeDialogs dialogs({dir.filePath("p.qvpro")});
    {
        // Covers the save and nothing else; the limit is gone before the results are read.
        FileSizeLimit limited{rlim_t(limit)};
        QVERIFY(limited.isSet());
        bar.slot_clickSaveprojectButton();
    }
    // Exactly one notice: if the project file fails, there is no second message about the list.
    QCOMPARE(dialogs.questionTexts(), QStringList{notice});
    QVERIFY(!bar.saveTip()->isVisible());
    // A failed write must leave the former list whole, not cut off at the limit.
    QCOMPARE(readFileBytes(projectListFilePath()), list);
    // init() does not reset this global in this class, so the test has to.
    g_mediaPath.clear();
}

QTEST_MAIN(TestProjectList)
#include "test_projectlist.moc"
