#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

// What a run makes on the way and removes again (job folders in the work
// folder, conversion outputs under their partial name) is listed, while it
// exists, in a record of the run under "<work folder>/runs". The run holds a
// lock on its record while it lives; a record whose lock is free belongs to a
// run that was killed or crashed, and the next start removes what it lists.
// Only such files are ever removed: a job folder directly in the work folder
// or a file with a partial output's name. A run also lists, while it uses
// them, files it does not remove (a prepared WAV during an upload), so that
// clearing the cache in any instance leaves them alone.
class RunRecord
{
public:
    RunRecord() = default;
    // Closes the record and leaves it, as a killed run would.
    ~RunRecord();
    RunRecord(const RunRecord &) = delete;
    RunRecord &operator=(const RunRecord &) = delete;

    // Removes what dead runs left in workFolder, then starts this run's
    // record there. False when no record could be made.
    bool open(const QString &workFolder);
    bool isOpen() const;
    // Lists a path made by this run, or takes it off the list; nothing
    // happens while no record is open. Any thread.
    void add(const QString &path);
    void drop(const QString &path);
    QStringList paths() const;
    // The run ends well: removes what is still listed, then the record.
    void finish();

    // Removes what the records of dead runs in workFolder list, and those
    // records; how many there were.
    static int removeDeadRuns(const QString &workFolder);
    // What the records of the live runs in workFolder list (this run's too),
    // as absolute paths.
    static QSet<QString> pathsOfLiveRuns(const QString &workFolder);

private:
    void write(char sign, const QString &path);

    mutable QMutex m_mutex;
    int m_fd = -1;
    QString m_workFolder;
    QString m_recordPath;
    QStringList m_paths;
};

// The program's record, opened at start-up.
RunRecord &runRecord();
