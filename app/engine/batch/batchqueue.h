#pragma once

#include "batchtask.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

// The rows of the task table and the rules they move by. Each row has one
// stable key; positions change when rows are removed. Every change rewrites
// g_batchTasks from the rows and then emits changed(), so the table and the
// stored list are both copies of this one list. GUI thread only.
class BatchQueue : public QObject
{
    Q_OBJECT
public:
    enum class State { New, Waiting, Running, Paused, Done, Failed };
    enum class Kind { Media, Conversion };

    // A media row starts new; a conversion row waits for the runner at once.
    int addMedia(const QString &mediaPath, const QString &scriptPath);
    int addConversion(const QString &id, const QString &source, const QString &subtitle, const QString &output,
                      const QStringList &arguments);
    void clear();

    // New, paused and failed rows wait; a media row only with a script or
    // when it may run without one (recognition).
    void start(const QList<int> &keys, bool withoutScript);
    void startAll(bool withoutScript);
    // Waiting rows pause, showing text when given; a running job is not stopped.
    void pause(const QList<int> &keys, const QString &text = QString());
    // The running row shows text until it ends, whatever its worker reports.
    void announce(int key, const QString &text);
    void pauseAll();
    // The waiting rows of the kind pause; text, when given, says why.
    void pauseWaiting(Kind kind, const QString &text = QString());
    // Every given row but a running one goes.
    void remove(const QList<int> &keys);
    // A media row's script; conversion rows keep the subtitle of their job.
    void setScript(int key, const QString &path);

    // The first waiting row of the kind runs; its key, or -1 when none waits.
    int takeNext(Kind kind);
    // A conversion row that the runner started by its job id.
    void conversionStarted(const QString &id);
    void progress(int key, int percent, const QString &text);
    void conversionProgress(const QString &id, int percent);
    void jobFinished(int key);
    // The running row's worker stopped before its job was done: it pauses.
    void jobStopped(int key);
    // reason: what went wrong, shown with the row; details (the reason when
    // empty): its tooltip. A failed row takes a later, truer reason.
    void jobFailed(int key, const QString &reason, const QString &details = QString());
    // The runner's process was stopped: the row is paused, or removed.
    void conversionStopped(const QString &id, bool remove);

    int size() const { return m_rows.size(); }
    int keyAt(int row) const;
    QList<int> keysAt(const QList<int> &rows) const;
    QList<int> allKeys() const;
    int keyOfJob(const QString &id) const;
    // The running row of the kind, or -1.
    int running(Kind kind) const;
    bool contains(int key) const { return indexOf(key) >= 0; }
    State state(int key) const;
    BatchTask task(int key) const;
    // The rows as the table shows them: numbered 1..n, flags from the states.
    QVector<BatchTask> tasks() const;

signals:
    void changed();

private:
    struct Row
    {
        int key = 0;
        State state = State::New;
        bool announced = false;  // running, its text kept until it ends
        BatchTask task;
    };

    int indexOf(int key) const;
    int append(BatchTask task, State state);
    static Kind kindOf(const Row &row);
    static void setState(Row &row, State state, const QString &text);
    bool startRow(Row &row, bool withoutScript);
    void publish();

    QVector<Row> m_rows;
    int m_nextKey = 1;
};

// The program's one queue.
BatchQueue &batchQueue();

// pos * 100 / total in 64 bits; 0 for a negative result or a total of 0.
int batchPercent(qint64 pos, qint64 total);
