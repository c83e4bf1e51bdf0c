/*
 * Drives a BatchQueue by hand without running a real job: rows are added as media or conversions,
 * moved on by start, takeNext and the job reports, then read back by key. The helpers share one
 * set of state and action names, so one table covers both kinds of row. Other slots check what the
 * table cannot show: stable keys, row order, lookup by job id, status texts and the stored list.
 * Queues are local to a slot, but g_batchTasks is shared by all of them.
 */
#include "appstate.h"
#include "batchqueue.h"

#include <QSignalSpy>
#include <QtTest>

using State = BatchQueue::State;
using Kind = BatchQueue::Kind;

namespace {

// The order is that of the State enum, since stateName uses the enum value as an index; a state
// added in the middle there must be added at the same place here.
const QStringList kStates{"new", "waiting", "running", "paused", "done", "failed"};
// The position of an action is its column in kAfter, so a new one needs an entry in every list
// there.
const QStringList kActions{"start", "startAll", "pause", "remove", "take", "progress", "finished", "failed"};

// State after each action, in the order of kActions; "gone": the row was removed.
const QHash<QString, QStringList> kAfter{
    {"new", {"waiting", "waiting", "new", "gone", "new", "new", "new", "new"}},
    {"waiting", {"waiting", "waiting", "paused", "gone", "running", "waiting", "waiting", "failed"}},
    {"running", {"running", "running", "running", "running", "running", "running", "done", "failed"}},
    {"paused", {"waiting", "waiting", "paused", "gone", "paused", "paused", "paused", "paused"}},
    {"done", {"done", "done", "done", "gone", "done", "done", "done", "done"}},
    {"failed", {"waiting", "waiting", "failed", "gone", "failed", "failed", "failed", "failed"}},
};

QString stateName(State state)
{
    return kStates.at(int(state));
}

// Media rows get a script path, since start with false would leave a row without one new.
// Conversions get a job id made from the media path, so two conversions of the same media in one
// queue would share an id.
int addRow(BatchQueue &queue, Kind kind, const QString &media)
{
    if (kind == Kind::Media)
        return queue.addMedia(media, media + ".txt");
    return queue.addConversion("job-" + media, media, QString(), media + ".out.mp4", {"-i", media});
}

// Brings a new row into the state by the queue's own transitions.
int rowIn(BatchQueue &queue, Kind kind, const QString &state)
{
    const int key = addRow(queue, kind, "/v/row.mp4");
    if (state == "new")
        return key;
    queue.start({key}, false);
    if (state == "paused")
        queue.pause({key});
    if (state == "waiting" || state == "paused")
        return key;
    // Taking is what makes a waiting row run. Another key means that the queue chose a different
    // row or none, and -1 then fails the caller's check for a positive key.
    if (queue.takeNext(kind) != key)
        return -1;
    if (state == "done")
        queue.jobFinished(key);
    else if (state == "failed")
        queue.jobFailed(key, "您的账户余额不足，请及时充值");
    return key;
}

Kind kind(const BatchQueue &queue, int key)
{
    return queue.task(key).type == 3 ? Kind::Conversion : Kind::Media;
}

// "startAll" and "take" name no row; they reach the wanted one because the queue of the
// transitions test holds a single row. A name that matches no branch does nothing, which would
// look like an action without effect.
void act(BatchQueue &queue, int key, const QString &action)
{
    if (action == "start")
        queue.start({key}, false);
    else if (action == "startAll")
        queue.startAll(false);
    else if (action == "pause")
        queue.pause({key});
    else if (action == "remove")
        queue.remove({key});
    else if (action == "take")
        queue.takeNext(kind(queue, key));
    else if (action == "progress")
        queue.progress(key, 40, "正在上传音频...");
    else if (action == "finished")
        queue.jobFinished(key);
    else if (action == "failed")
        queue.jobFailed(key, "x");
}

} // namespace

class TestBatchQueue final : public QObject
{
    Q_OBJECT
private slots:
    void transitions_data();
    void transitions();
    void statusTexts_data();
    void statusTexts();
    void failedRowTakesLaterReason();
    void storedListFollowsTheRows();
    void keysStayWhenRowsMove();
    void scriptDecidesStart_data();
    void scriptDecidesStart();
    void oneRowRunsPerKind();
    void pauseWaitingOfOneKind();
    void conversionsByJobId();
    void restartWhileAConversionRuns();
    void stoppedConversion_data();
    void stoppedConversion();
    void percent_data();
    void percent();
};

void TestBatchQueue::transitions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("after");
    // Media gives 6 states times 8 actions, 48 rows; conversions skip "new" and give 40.
    for (Kind k : {Kind::Media, Kind::Conversion}) {
        for (const QString &state : kStates) {
            // A handed-over conversion waits at once: it is never new.
            if (k == Kind::Conversion && state == "new")
                continue;
            for (int a = 0; a < kActions.size(); ++a) {
                QTest::addRow("%s %s, %s", k == Kind::Media ? "media" : "conversion", qPrintable(state),
                              qPrintable(kActions.at(a)))
                    << int(k) << state << kActions.at(a) << kAfter.value(state).at(a);
            }
        }
    }
}

void TestBatchQueue::transitions()
{
    QFETCH(int, kind);
    QFETCH(QString, state);
    QFETCH(QString, action);
    QFETCH(QString, after);
    BatchQueue queue;
    const int key = rowIn(queue, Kind(kind), state);
    QVERIFY(key > 0);
    QCOMPARE(stateName(queue.state(key)), state);
    act(queue, key, action);
    if (after == "gone") {
        QVERIFY(!queue.contains(key));
        QCOMPARE(queue.size(), 0);
        return;
    }
    QVERIFY(queue.contains(key));
    QCOMPARE(stateName(queue.state(key)), after);
    // The row's taken and queued flags follow its state.
    const BatchTask task = queue.task(key);
    // Running has both flags, done has just taken, waiting just queued. New, paused and failed
    // have neither, so the flags alone cannot tell those three apart.
    QCOMPARE(task.taken, after == "running" || after == "done");
    QCOMPARE(task.queued, after == "waiting" || after == "running");
    QCOMPARE(task.failure.isEmpty(), after != "failed");
}

// The percent is 100 for done rows and 0 for the rest, running ones included, as no progress has
// been reported yet. The text of the failed row must end with the reason that rowIn passes to
// jobFailed.
void TestBatchQueue::statusTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("percent");
    QTest::addRow("media new") << int(Kind::Media) << "new" << "未开始" << 0;
    QTest::addRow("media waiting") << int(Kind::Media) << "waiting" << "等待中..." << 0;
    QTest::addRow("media running") << int(Kind::Media) << "running" << "正在准备音频..." << 0;
    QTest::addRow("media paused") << int(Kind::Media) << "paused" << "已暂停" << 0;
    QTest::addRow("media done") << int(Kind::Media) << "done" << "字幕已生成" << 100;
    QTest::addRow("media failed") << int(Kind::Media) << "failed" << "操作失败：您的账户余额不足，请及时充值" << 0;
    QTest::addRow("conversion waiting") << int(Kind::Conversion) << "waiting" << "等待中..." << 0;
    QTest::addRow("conversion running") << int(Kind::Conversion) << "running" << "转换中..." << 0;
    QTest::addRow("conversion done") << int(Kind::Conversion) << "done" << "转码完成" << 100;
}

void TestBatchQueue::statusTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, state);
    QFETCH(QString, text);
    QFETCH(int, percent);
    BatchQueue queue;
    const BatchTask task = queue.task(rowIn(queue, Kind(kind), state));
    QCOMPARE(task.statusText, text);
    QCOMPARE(task.percent, percent);
}

// A row fails at once with what its job reported; the reason found later
// (the session had ended) replaces it. A row that is done stays done.
void TestBatchQueue::failedRowTakesLaterReason()
{
    BatchQueue queue;
    const int failed = rowIn(queue, Kind::Media, "failed");
    // Both rows have the same media path, but the failed one is no longer waiting, so takeNext
    // inside rowIn returns the new row.
    const int done = rowIn(queue, Kind::Media, "done");
    queue.jobFailed(failed, "会话错误：登录已失效，请重新登录！");
    queue.jobFailed(done, "x");
    QCOMPARE(queue.task(failed).statusText, QStringLiteral("操作失败：会话错误：登录已失效，请重新登录！"));
    QCOMPARE(queue.task(failed).failure, QStringLiteral("会话错误：登录已失效，请重新登录！"));
    QCOMPARE(stateName(queue.state(done)), QStringLiteral("done"));
    QCOMPARE(queue.task(done).statusText, QStringLiteral("字幕已生成"));
}

void TestBatchQueue::storedListFollowsTheRows()
{
    BatchQueue queue;
    QSignalSpy changed(&queue, &BatchQueue::changed);
    const int a = queue.addMedia("/v/a.mp4", QString());
    queue.addConversion("j1", "/v/b.mp4", "/v/b.srt", "/v/b.out.mp4", {"-i", "/v/b.mp4"});
    QCOMPARE(changed.count(), 2);
    // The list is global and earlier slots had queues of their own, so a count of two also shows
    // that none of their rows are left in it.
    QCOMPARE(g_batchTasks.size(), 2);
    // The script path was empty, yet the output path is filled in: the media path with .srt added.
    QCOMPARE(g_batchTasks.at(0).outputPath, QStringLiteral("/v/a.mp4.srt"));
    QCOMPARE(g_batchTasks.at(1).type, 3);
    QCOMPARE(g_batchTasks.at(1).number, 2);
    QCOMPARE(g_batchTasks.at(1).arguments, (QStringList{"-i", "/v/b.mp4"}));
    queue.remove({a});
    QCOMPARE(changed.count(), 3);
    QCOMPARE(g_batchTasks.size(), 1);
    // The number is the row's position counted from 1, so b.mp4 drops from 2 to 1 when the row
    // before it goes.
    QCOMPARE(g_batchTasks.at(0).number, 1);
    QCOMPARE(g_batchTasks.at(0).mediaPath, QStringLiteral("/v/b.mp4"));
    // An action that changes nothing tells nobody.
    queue.pause({a});
    queue.jobFinished(a);
    QCOMPARE(changed.count(), 3);
    queue.clear();
    QVERIFY(g_batchTasks.isEmpty());
}

void TestBatchQueue::keysStayWhenRowsMove()
{
    BatchQueue queue;
    const int a = queue.addMedia("/v/a.mp4", "/v/a.txt");
    const int b = queue.addMedia("/v/b.mp4", "/v/b.txt");
    const int c = queue.addMedia("/v/c.mp4", "/v/c.txt");
    QCOMPARE(QSet<int>({a, b, c}).size(), 3);
    // Just b is queued, so takeNext must pass over a, which stands first but is still new.
    queue.start({b}, false);
    QCOMPARE(queue.takeNext(Kind::Media), b);
    queue.remove({a, b});  // the running row stays
    QCOMPARE(queue.keyAt(0), b);
    QCOMPARE(queue.keyAt(1), c);
    QCOMPARE(queue.keyAt(2), -1);
    // Positions outside the list give -1 from keyAt, while keysAt leaves them out: of 1, 5 and -1
    // only 1 names a row.
    QCOMPARE(queue.keysAt({1, 5, -1}), QList<int>{c});
    queue.progress(b, 50, "正在生成字幕...");
    QCOMPARE(queue.task(b).number, 1);
    QCOMPARE(queue.task(b).percent, 50);
    QCOMPARE(queue.task(b).statusText, QStringLiteral("正在生成字幕..."));
    // A removed row's key is never handed out again.
    queue.remove({c});
    // c had the highest key. A counter worked out from the remaining rows would give it out again,
    // and a late report for the old row would then hit the new one.
    QVERIFY(queue.addMedia("/v/c.mp4", QString()) > c);
}

void TestBatchQueue::scriptDecidesStart_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("withoutScript");
    QTest::addColumn<QString>("after");
    QTest::addRow("script") << "/v/a.txt" << false << "waiting";
    // An empty script keeps a row new unless the caller accepts going without one; start and
    // startAll take that as their last argument.
    QTest::addRow("no script, not now") << "" << false << "new";
    QTest::addRow("no script, recognise") << "" << true << "waiting";
}

void TestBatchQueue::scriptDecidesStart()
{
    QFETCH(QString, script);
    QFETCH(bool, withoutScript);
    QFETCH(QString, after);
    BatchQueue queue;
    const int key = queue.addMedia("/v/a.mp4", script);
    queue.startAll(withoutScript);
    QCOMPARE(stateName(queue.state(key)), after);
    // A conversion never needs a script.
    const int conversion = queue.addConversion("j", "/v/b.mp4", QString(), "/v/o.mp4", {});
    // The conversion waits from the moment it is added, so it is paused first to give start
    // something to change.
    queue.pause({conversion});
    queue.start({conversion}, false);
    QCOMPARE(queue.state(conversion), State::Waiting);
}

// Only the waiting rows of the kind pause; a running one goes on.
void TestBatchQueue::pauseWaitingOfOneKind()
{
    BatchQueue queue;
    const int a = queue.addMedia("/v/a.mp4", "/v/a.txt");
    const int b = queue.addMedia("/v/b.mp4", "/v/b.txt");
    const int c = queue.addConversion("j", "/v/c.mp4", QString(), "/v/o.mp4", {});
    queue.startAll(false);
    QCOMPARE(queue.takeNext(Kind::Media), a);
    queue.pauseWaiting(Kind::Media);
    QCOMPARE(queue.state(a), State::Running);
    QCOMPARE(queue.state(b), State::Paused);
    QCOMPARE(queue.state(c), State::Waiting);
}

void TestBatchQueue::oneRowRunsPerKind()
{
    BatchQueue queue;
    const int a = queue.addMedia("/v/a.mp4", "/v/a.txt");
    const int b = queue.addMedia("/v/b.mp4", "/v/b.txt");
    const int c = queue.addConversion("j", "/v/c.mp4", QString(), "/v/o.mp4", {});
    queue.startAll(false);
    // startAll just queues rows; none runs until takeNext is called.
    QCOMPARE(queue.running(Kind::Media), -1);
    QCOMPARE(queue.takeNext(Kind::Media), a);
    // A running media row does not hold back the conversions: each kind has its own turn.
    QCOMPARE(queue.takeNext(Kind::Conversion), c);
    QCOMPARE(queue.running(Kind::Media), a);
    QCOMPARE(queue.running(Kind::Conversion), c);
    queue.jobFailed(a, "数据格式错误！");
    QCOMPARE(queue.running(Kind::Media), -1);
    QCOMPARE(queue.takeNext(Kind::Media), b);
    // b is running and a has failed, so no media row is waiting. A failed row is not tried again
    // by itself.
    QCOMPARE(queue.takeNext(Kind::Media), -1);
    // The failed row shows why and can run again.
    QCOMPARE(queue.task(a).failure, QStringLiteral("数据格式错误！"));
    queue.start({a}, false);
    queue.jobFinished(b);
    QCOMPARE(queue.takeNext(Kind::Media), a);
    QCOMPARE(queue.task(a).failure, QString());
}

void TestBatchQueue::conversionsByJobId()
{
    BatchQueue queue;
    const int first = queue.addConversion("20260101120000", "/v/a.mp4", QString(), "/v/a.out.mp4", {});
    // The first id is a prefix of this one, so the lookup must compare whole ids.
    const int second = queue.addConversion("20260101120000-2", "/v/b.mp4", QString(), "/v/b.out.mp4", {});
    QCOMPARE(queue.keyOfJob("20260101120000-2"), second);
    QCOMPARE(queue.keyOfJob(QString()), -1);
    queue.conversionStarted("20260101120000");
    QCOMPARE(queue.state(first), State::Running);
    queue.conversionProgress("20260101120000", 30);
    QCOMPARE(queue.task(first).statusText, QStringLiteral("转码中..."));
    QCOMPARE(queue.task(first).percent, 30);
    // Reports for an unknown or waiting job change nothing.
    queue.conversionProgress("20260101120000-2", 60);
    queue.conversionProgress("other", 60);
    QCOMPARE(queue.task(second).percent, 0);
    queue.jobFailed(first, "Error opening output file\n/v/a.out.mp4: Permission denied");
    // The status shows the last line of the report, while the failure field keeps all of it.
    QCOMPARE(queue.task(first).statusText, QStringLiteral("操作失败：/v/a.out.mp4: Permission denied"));
    QCOMPARE(queue.task(first).failure, QStringLiteral("Error opening output file\n/v/a.out.mp4: Permission denied"));
    // A done conversion can be removed, and the same video handed over again.
    queue.conversionStarted("20260101120000-2");
    // jobFinished acts on a running row, hence the call before it; a waiting row would stay
    // waiting.
    queue.jobFinished(second);
    queue.remove({second});
    QVERIFY(!queue.contains(second));
    const int again = queue.addConversion("20260101120001", "/v/b.mp4", QString(), "/v/b.out.mp4", {});
    QCOMPARE(queue.state(again), State::Waiting);
}

void TestBatchQueue::restartWhileAConversionRuns()
{
    BatchQueue queue;
    const int running = queue.addConversion("r", "/v/r.mp4", QString(), "/v/r.out.mp4", {});
    const int failed = queue.addConversion("f", "/v/f.mp4", QString(), "/v/f.out.mp4", {});
    const int paused = queue.addConversion("p", "/v/p.mp4", QString(), "/v/p.out.mp4", {});
    QCOMPARE(queue.takeNext(Kind::Conversion), running);
    // takeNext hands out the second row although the first is still running, so keeping to one at
    // a time is up to the caller, who can ask running() first.
    QCOMPARE(queue.takeNext(Kind::Conversion), failed);
    queue.jobFailed(failed, "x");
    queue.pause({paused});
    queue.conversionStarted("r");
    // Start and start all while it runs: the others wait for their turn.
    queue.start({failed}, false);
    queue.startAll(false);
    QCOMPARE(queue.state(running), State::Running);
    QCOMPARE(queue.state(failed), State::Waiting);
    QCOMPARE(queue.state(paused), State::Waiting);
    // Delete spares the running row; the rest run in turn after it.
    queue.remove({running, failed});
    QCOMPARE(queue.size(), 2);
    queue.jobFinished(running);
    // The failed row was deleted while it waited, so the turn passes to the paused one, and then
    // nothing is left.
    QCOMPARE(queue.takeNext(Kind::Conversion), paused);
    QCOMPARE(queue.takeNext(Kind::Conversion), -1);
}

void TestBatchQueue::stoppedConversion_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addRow("kept") << false;
    QTest::addRow("removed") << true;
}

void TestBatchQueue::stoppedConversion()
{
    QFETCH(bool, remove);
    BatchQueue queue;
    queue.addMedia("/v/a.mp4", QString());
    const int key = queue.addConversion("s", "/v/s.mp4", QString(), "/v/s.out.mp4", {});
    queue.conversionStarted("s");
    queue.conversionStopped("s", remove);
    // With remove set, the row goes although it was running, a state in which the queue's own
    // remove() leaves it in place.
    QCOMPARE(queue.contains(key), !remove);
    if (!remove) {
        QCOMPARE(queue.state(key), State::Paused);
        // A stopped conversion is in the paused state but has a text of its own; start queues it
        // again like any paused row.
        QCOMPARE(queue.task(key).statusText, QStringLiteral("已停止..."));
        queue.start({key}, false);
        QCOMPARE(queue.state(key), State::Waiting);
    }
}

void TestBatchQueue::percent_data()
{
    QTest::addColumn<qint64>("pos");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    QTest::addRow("half") << qint64(5) << qint64(10) << 50;
    // 200 / 3 is 66.67 and is cut to 66, not rounded.
    QTest::addRow("truncated") << qint64(2) << qint64(3) << 66;
    // 2000000000 * 100 does not fit in 32 bits, so the product needs a wider type; the result,
    // 95.2, is cut to 95.
    QTest::addRow("large sizes") << qint64(2000000000) << qint64(2100000000) << 95;
    QTest::addRow("negative") << qint64(-5) << qint64(10) << 0;
    // A total of 0 gives 0 percent instead of a division by zero.
    QTest::addRow("no total") << qint64(3) << qint64(0) << 0;
    QTest::addRow("done") << qint64(1) << qint64(1) << 100;
}

void TestBatchQueue::percent()
{
    QFETCH(qint64, pos);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(batchPercent(pos, total), percent);
}

QTEST_GUILESS_MAIN(TestBatchQueue)
#include "test_batchqueue.moc"
