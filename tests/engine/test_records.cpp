/*
 * Checks the plain record types and the user session declared through appstate.h: default values,
 * copying, paired setters and getters, delivery between threads, and login state. Two small
 * QObject classes carry a TaskItem over a queued connection from the test's thread to a worker
 * thread. The remaining tests work directly on local objects, apart from the session test, which
 * changes the one session shared by the process.
 */
#include "appstate.h"

#include <QVariant>
#include <QtTest>

// A receiver on another thread: a TaskItem must arrive through a queued connection.
class TaskItemSender final : public QObject
{
    Q_OBJECT
signals:
    void sent(TaskItem item);
};

class TaskItemReceiver final : public QObject
{
    Q_OBJECT
public:
    // Written in the worker thread and read by the test only after thread.wait() has returned, so
    // it needs no lock.
    TaskItem received;
public slots:
    // Runs in the thread the receiver was moved to, and thread() names that same thread. Quitting
    // it right after the copy is what lets the waiting test continue.
    void take(TaskItem item) { received = item; thread()->quit(); }
};

class TestRecords final : public QObject
{
    Q_OBJECT

private slots:
    void newRecordsHaveTheirDefaults();
    void copiesKeepEveryField();
    void presetAccessors_data();
    void presetAccessors();
    void taskItemTravelsQueued();
    void userSessionKeepsTokenAfterLogout();
};

// Records are declared without initializers, so these checks fail if a plain number or bool member
// is left uninitialized. Two preset defaults are not empty: type 1 and audio channel "1".
void TestRecords::newRecordsHaveTheirDefaults()
{
    const PresetValue preset;
    QCOMPARE(preset.presetName(), QString());
    QCOMPARE(preset.presetType(), 1);
    QCOMPARE(preset.audioChannel(), QStringLiteral("1"));
    QCOMPARE(preset.flag(), false);

    const _ProjectSetting setting;
    for (double value : {setting.CurrentPlayPos, setting.TotalTime, setting.TimeScaleValue,
                         setting.PlaySpeed, setting.Volume})
        QCOMPARE(value, 0.0);
    QVERIFY(setting.MultimediaFile.isEmpty() && setting.SrtListData.isEmpty());

    const ProjectItem item;
    QVERIFY(!item.state && item.name.isEmpty() && item.path.isEmpty());

    const BatchTask task;
    QVERIFY(!task.taken && !task.queued && task.type == 0 && task.arguments.isEmpty());
    QCOMPARE(task.number, 0);

    const TaskItem job;
    QVERIFY(job.name.isEmpty() && job.args.isEmpty());
    QCOMPARE(job.seq + job.type + job.progress + job.state, 0);
}

void TestRecords::copiesKeepEveryField()
{
    BatchTask task;
    task.id = QStringLiteral("20240102030405");
    task.taken = true;
    task.queued = true;
    task.type = 3;
    task.arguments = QStringList{QStringLiteral("-i"), QStringLiteral("视频.mp4")};
    // Copy construction and assignment are separate operations, so each gets its own object and
    // both go through the same checks.
    BatchTask copy(task);
    BatchTask assigned;
    assigned = task;
    for (const BatchTask &t : {copy, assigned}) {
        QCOMPARE(t.id, task.id);
        QVERIFY(t.taken && t.queued);
        QCOMPARE(t.type, 3);
        QCOMPARE(t.arguments, task.arguments);
    }

    PresetValue preset;
    preset.setPresetName(QStringLiteral("高清"));
    preset = *&preset;  // self-assignment changes nothing
    QCOMPARE(preset.presetName(), QStringLiteral("高清"));
}

// Every value contains its field name, for example "v-width", so a setter that wrote to the wrong
// member would be noticed. The names must match the keys in presetAccessors.
void TestRecords::presetAccessors_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    for (const char *field : {"name", "width", "height", "frameRate", "videoRate", "videoSet",
                              "videoLevel", "audioRate", "audioSampleRate", "audioChannel"})
        QTest::addRow("%s", field) << QString::fromLatin1(field) << QStringLiteral("v-%1").arg(field);
}

void TestRecords::presetAccessors()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    using Setter = void (PresetValue::*)(const QString &);
    using Getter = QString (PresetValue::*)() const;
    // Maps each field name to its setter and getter as member pointers. An unknown name would
    // yield a pair of null pointers, so a new row in the data function needs an entry here too.
    const QHash<QString, QPair<Setter, Getter>> accessors{
        {"name", {&PresetValue::setPresetName, &PresetValue::presetName}},
        {"width", {&PresetValue::setVideoWidth, &PresetValue::videoWidth}},
        {"height", {&PresetValue::setVideoHeight, &PresetValue::videoHeight}},
        {"frameRate", {&PresetValue::setFrameRate, &PresetValue::frameRate}},
        {"videoRate", {&PresetValue::setVideoRate, &PresetValue::videoRate}},
        {"videoSet", {&PresetValue::setVideoSet, &PresetValue::videoSet}},
        {"videoLevel", {&PresetValue::setVideoLevel, &PresetValue::videoLevel}},
        {"audioRate", {&PresetValue::setAudioRate, &PresetValue::audioRate}},
        {"audioSampleRate", {&PresetValue::setAudioSampleRate, &PresetValue::audioSampleRate}},
        {"audioChannel", {&PresetValue::setAudioChannel, &PresetValue::audioChannel}},
    };
    const auto accessor = accessors.value(field);
    PresetValue preset;
    (preset.*accessor.first)(value);
    QCOMPARE((preset.*accessor.second)(), value);
    // The other fields keep their defaults.
    const PresetValue fresh;
    // Compares with a fresh object instead of an empty string because audioChannel starts as "1".
    for (auto it = accessors.cbegin(); it != accessors.cend(); ++it)
        if (it.key() != field)
            QCOMPARE((preset.*it.value().second)(), (fresh.*it.value().second)());
    QCOMPARE(preset.presetType(), 1);
}

void TestRecords::taskItemTravelsQueued()
{
    // Queued delivery copies the argument by its registered meta type. This test does not register
    // TaskItem itself, so the name must already be known when it starts.
    QVERIFY(QMetaType::type("TaskItem") != QMetaType::UnknownType);

    TaskItem job;
    job.name = QStringLiteral("20240102030405");
    job.seq = 2;
    job.type = 3;
    job.source = QStringLiteral("/媒体/源.mp4");
    job.args = QStringList{QStringLiteral("-y")};

    QThread thread;
    TaskItemSender sender;
    TaskItemReceiver receiver;
    // Moving the receiver before connecting and starting makes take() run in the worker's event
    // loop. An emission before that loop is up is not lost, because the event waits in the
    // thread's queue.
    receiver.moveToThread(&thread);
    connect(&sender, &TaskItemSender::sent, &receiver, &TaskItemReceiver::take, Qt::QueuedConnection);
    thread.start();
    emit sender.sent(job);
    // Returns true once take() has quit the loop, or false after five seconds if the item was
    // never delivered.
    QVERIFY(thread.wait(5000));
    QCOMPARE(receiver.received.name, job.name);
    QCOMPARE(receiver.received.seq, 2);
    QCOMPARE(receiver.received.source, job.source);
    QCOMPARE(receiver.received.args, job.args);
}

// Logging out clears only the login flag; the token stays readable. The first isLogin() check
// relies on nothing earlier in the process having logged in, and the test ends logged out again.
void TestRecords::userSessionKeepsTokenAfterLogout()
{
    UserSession &session = UserSession::instance();
    QCOMPARE(&g_userSession, &session);
    QVERIFY(!session.isLogin());
    session.setSession(QStringLiteral("token-1"));
    session.setLogin(true);
    QVERIFY(g_userSession.isLogin());
    session.setLogin(false);
    QVERIFY(!session.isLogin());
    QCOMPARE(session.session(), QStringLiteral("token-1"));
}

// The application object made here has no GUI, which is enough for threads and queued signals.
QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
