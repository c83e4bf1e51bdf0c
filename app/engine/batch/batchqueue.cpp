/*
 * Keeps the ordered list of batch rows, media jobs and conversions alike, and moves each row
 * through its states. Rows are addressed by key, which stays the same while positions shift;
 * conversions can also be found by job id. Starting a row only marks it Waiting; takeNext or
 * conversionStarted makes it Running, and the job's reports then finish, pause or fail it. Reports
 * that do not fit the row's state are ignored. After a change, publish() copies the rows to
 * g_batchTasks and emits changed().
 */
#include "batchqueue.h"

#include "appstate.h"

#include <algorithm>
#include <climits>

namespace {

QString lastLine(const QString &text)
{
    // For "a\nb\n" the empty part after the final break is skipped, so "b" is returned rather than
    // an empty text.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

QString failedText(const QString &reason)
{
    const QString line = lastLine(reason);
    return line.isEmpty() ? QStringLiteral("操作失败") : QStringLiteral("操作失败：") + line;
}

} // namespace

BatchQueue &batchQueue()
{
    static BatchQueue queue;
    return queue;
}

int BatchQueue::addMedia(const QString &mediaPath, const QString &scriptPath)
{
    BatchTask task;
    task.mediaPath = mediaPath;
    task.scriptPath = scriptPath;
    task.outputPath = QStringLiteral("%1.srt").arg(mediaPath);
    task.type = 0;
    return append(task, State::New);
}

int BatchQueue::addConversion(const QString &id, const QString &source, const QString &subtitle,
                              const QString &output, const QStringList &arguments)
{
    BatchTask task;
    task.id = id;
    task.mediaPath = source;
    task.scriptPath = subtitle;
    task.outputPath = output;
    task.type = TaskTypeConversion;
    task.arguments = arguments;
    // A conversion enters as Waiting, so takeNext can pick it up at once; a media row enters as
    // New and needs start() first.
    return append(task, State::Waiting);
}

int BatchQueue::append(BatchTask task, State state)
{
    Row row;
    // The counter is not reset by clear(), so a late report for a dropped row finds nothing
    // instead of hitting a newer row.
    row.key = m_nextKey++;
    row.task = std::move(task);
    setState(row, state, QString());
    m_rows.append(row);
    publish();
    return row.key;
}

void BatchQueue::clear()
{
    // Running rows go too, unlike in remove(); their later reports find no row and are ignored.
    m_rows.clear();
    publish();
}

BatchQueue::Kind BatchQueue::kindOf(const Row &row)
{
    return row.task.type == TaskTypeConversion ? Kind::Conversion : Kind::Media;
}

void BatchQueue::setState(Row &row, State state, const QString &text)
{
    const bool conversion = kindOf(row) == Kind::Conversion;
    row.state = state;
    // A new state ends the hold of an announced text, so progress() may write the status again.
    row.announced = false;
    // The two flags overlap: Waiting sets only queued, Running sets both, Done sets only taken,
    // and the other states clear both.
    row.task.taken = state == State::Running || state == State::Done;
    row.task.queued = state == State::Waiting || state == State::Running;
    // jobFailed() fills in the failure text before it calls here, so it must survive a change to
    // Failed; any other state drops the old reason.
    if (state != State::Failed)
        row.task.failure.clear();
    if (!text.isEmpty()) {
        row.task.statusText = text;
        return;
    }
    switch (state) {
    case State::New:
        row.task.statusText = QStringLiteral("未开始");
        break;
    case State::Waiting:
        row.task.statusText = QStringLiteral("等待中...");
        break;
    case State::Running:
        // A media job prepares its audio before anything goes out.
        row.task.statusText = conversion ? QStringLiteral("转换中...") : QStringLiteral("正在准备音频...");
        break;
    case State::Paused:
        row.task.statusText = QStringLiteral("已暂停");
        break;
    case State::Done:
        row.task.statusText = conversion ? QStringLiteral("转码完成") : QStringLiteral("字幕已生成");
        break;
    case State::Failed:
        row.task.statusText = failedText(QString());
        break;
    }
}

bool BatchQueue::startRow(Row &row, bool withoutScript)
{
    // Rows that are Waiting, Running or Done are refused, so starting everything neither restarts
    // a job nor repeats a finished one.
    if (row.state != State::New && row.state != State::Paused && row.state != State::Failed)
        return false;
    // A media row without a script stays as it is unless the caller allows that; conversions are
    // not held back by this test.
    if (kindOf(row) == Kind::Media && row.task.scriptPath.isEmpty() && !withoutScript)
        return false;
    row.task.percent = 0;
    setState(row, State::Waiting, QString());
    return true;
}

void BatchQueue::start(const QList<int> &keys, bool withoutScript)
{
    bool any = false;
    for (int key : keys) {
        const int i = indexOf(key);
        if (i >= 0 && startRow(m_rows[i], withoutScript))
            any = true;
    }
    // Published once after the loop, so starting many rows gives a single changed().
    if (any)
        publish();
}

void BatchQueue::startAll(bool withoutScript)
{
    start(allKeys(), withoutScript);
}

void BatchQueue::pause(const QList<int> &keys, const QString &text)
{
    bool any = false;
    for (int key : keys) {
        const int i = indexOf(key);
        if (i < 0 || m_rows.at(i).state != State::Waiting)
            continue;
        setState(m_rows[i], State::Paused, text);
        any = true;
    }
    if (any)
        publish();
}

void BatchQueue::announce(int key, const QString &text)
{
    const int i = indexOf(key);
    if (i < 0 || m_rows.at(i).state != State::Running)
        return;
    // From here progress() still moves the percentage but leaves this text alone, until the next
    // setState().
    m_rows[i].announced = true;
    m_rows[i].task.statusText = text;
    publish();
}

void BatchQueue::pauseAll()
{
    pause(allKeys());
}

void BatchQueue::pauseWaiting(Kind kind, const QString &text)
{
    // Only the kind is filtered here; pause() itself skips rows that are not Waiting, so a running
    // job goes on.
    QList<int> keys;
    for (const Row &row : qAsConst(m_rows)) {
        if (kindOf(row) == kind)
            keys << row.key;
    }
    pause(keys, text);
}

void BatchQueue::remove(const QList<int> &keys)
{
    const int before = m_rows.size();
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                [&keys](const Row &row) {
                                    // A running row stays even when its key is listed, so its job
                                    // can still report to it.
                                    return keys.contains(row.key) && row.state != State::Running;
                                }),
                 m_rows.end());
    if (m_rows.size() != before)
        publish();
}

void BatchQueue::setScript(int key, const QString &path)
{
    const int i = indexOf(key);
    if (i < 0 || kindOf(m_rows.at(i)) != Kind::Media)
        return;
    m_rows[i].task.scriptPath = path;
    publish();
}

int BatchQueue::takeNext(Kind kind)
{
    // The first waiting row in list order wins. It turns Running before the key is returned, so
    // the next call cannot hand out the same row. Whether another job of the kind is already
    // running is not checked here; running() tells that.
    for (Row &row : m_rows) {
        if (row.state == State::Waiting && kindOf(row) == kind) {
            setState(row, State::Running, QString());
            publish();
            return row.key;
        }
    }
    return -1;
}

void BatchQueue::conversionStarted(const QString &id)
{
    const int i = indexOf(keyOfJob(id));
    // A row already claimed through takeNext() is left alone and keeps its percentage; a waiting,
    // paused or failed one is switched to Running from zero.
    if (i < 0 || m_rows.at(i).state == State::Running || m_rows.at(i).state == State::Done)
        return;
    m_rows[i].task.percent = 0;
    setState(m_rows[i], State::Running, QString());
    publish();
}

void BatchQueue::progress(int key, int percent, const QString &text)
{
    const int i = indexOf(key);
    if (i < 0 || m_rows.at(i).state != State::Running)
        return;
    // Out-of-range reports are clamped: -5 is kept as 0 and 130 as 100.
    m_rows[i].task.percent = qBound(0, percent, 100);
    if (!text.isEmpty() && !m_rows.at(i).announced)
        m_rows[i].task.statusText = text;
    publish();
}

void BatchQueue::conversionProgress(const QString &id, int percent)
{
    progress(keyOfJob(id), percent, QStringLiteral("转码中..."));
}

void BatchQueue::jobFinished(int key)
{
    const int i = indexOf(key);
    if (i < 0 || m_rows.at(i).state != State::Running)
        return;
    m_rows[i].task.percent = 100;
    setState(m_rows[i], State::Done, QString());
    publish();
}

void BatchQueue::jobStopped(int key)
{
    const int i = indexOf(key);
    if (i < 0 || m_rows.at(i).state != State::Running)
        return;
    setState(m_rows[i], State::Paused, QString());
    publish();
}

void BatchQueue::jobFailed(int key, const QString &reason, const QString &details)
{
    const int i = indexOf(key);
    // A waiting conversion can fail before it runs: its source cannot be
    // read. A failed row can learn its reason later (a session found ended).
    const State state = i < 0 ? State::New : m_rows.at(i).state;
    if (state != State::Running && state != State::Waiting && state != State::Failed)
        return;
    // Must come before setState(), which keeps this text only for Failed. With the reason "x\ny"
    // and no details, the failure holds both lines while the status shows just "y".
    m_rows[i].task.failure = details.isEmpty() ? reason : details;
    // The bar stays where the job stopped; a full one would say it finished.
    m_rows[i].task.percent = qMin(m_rows.at(i).task.percent, 99);
    setState(m_rows[i], State::Failed, failedText(reason));
    publish();
}

void BatchQueue::conversionStopped(const QString &id, bool remove)
{
    const int i = indexOf(keyOfJob(id));
    if (i < 0 || m_rows.at(i).state != State::Running)
        return;
    if (remove)
        m_rows.removeAt(i);
    else
        setState(m_rows[i], State::Paused, QStringLiteral("已停止..."));
    publish();
}

int BatchQueue::indexOf(int key) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).key == key)
            return i;
    }
    return -1;
}

int BatchQueue::keyAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).key : -1;
}

QList<int> BatchQueue::allKeys() const
{
    QList<int> keys;
    for (const Row &row : m_rows)
        keys << row.key;
    return keys;
}

QList<int> BatchQueue::keysAt(const QList<int> &rows) const
{
    // Positions outside the table are left out, so the result can be shorter than the input.
    QList<int> keys;
    for (int row : rows) {
        if (keyAt(row) >= 0)
            keys << keyAt(row);
    }
    return keys;
}

int BatchQueue::keyOfJob(const QString &id) const
{
    if (id.isEmpty())
        return -1;
    for (const Row &row : m_rows) {
        if (kindOf(row) == Kind::Conversion && row.task.id == id)
            return row.key;
    }
    return -1;
}

int BatchQueue::running(Kind kind) const
{
    for (const Row &row : m_rows) {
        if (row.state == State::Running && kindOf(row) == kind)
            return row.key;
    }
    return -1;
}

BatchQueue::State BatchQueue::state(int key) const
{
    const int i = indexOf(key);
    // An unknown key also reads as New, so this result alone does not prove that the row exists.
    return i < 0 ? State::New : m_rows.at(i).state;
}

BatchTask BatchQueue::task(int key) const
{
    const int i = indexOf(key);
    if (i < 0)
        return BatchTask();
    BatchTask task = m_rows.at(i).task;
    // The number is the current position counted from 1 and is set on the copy only, so rows
    // renumber themselves after a removal.
    task.number = i + 1;
    return task;
}

QVector<BatchTask> BatchQueue::tasks() const
{
    QVector<BatchTask> tasks;
    tasks.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        tasks.append(m_rows.at(i).task);
        tasks.last().number = i + 1;
    }
    return tasks;
}

void BatchQueue::publish()
{
    assertGuiThread();
    // Assigned before the signal, so directly connected slots already read the new list.
    g_batchTasks = tasks();
    emit changed();
}

int batchPercent(qint64 pos, qint64 total)
{
    if (total == 0)
        return 0;
    // Multiplying first keeps the fraction: 1 of 3 gives 100 / 3 = 33, where dividing first would
    // give 0. A position past the total gives more than 100, such as 250 of 100 giving 250; only
    // progress() limits it to 100.
    const qint64 percent = pos * 100 / total;
    return percent < 0 ? 0 : int(qMin<qint64>(percent, INT_MAX));
}
