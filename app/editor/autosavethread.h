#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

struct WriteBackTarget;

// Writes the subtitle list back into the opened SRT file at a fixed interval
// (120 s) while a list is loaded and the media file has been played, and only
// while the list is that file's lines as the user edits them and changed
// since it was read or last written (g_writeBackTarget). It takes a copy of
// the list and the target from SubtitleDocument in one locked step and writes
// outside the lock. A stop request ends any wait at once.
class AutoSaveThread : public QThread
{
    Q_OBJECT
public:
    explicit AutoSaveThread(QObject *parent = nullptr);
    ~AutoSaveThread() override;

    void setRunning(bool running);
    // Stops the loop and waits for the thread to end.
    void stop();

    void setInterval(int milliseconds) { m_intervalMs = milliseconds; }
    int interval() const { return m_intervalMs; }
    // How often the idle thread looks at the list and the player again.
    void setIdleInterval(int milliseconds) { m_idleMs = milliseconds; }

    // One period's write-back, on the calling thread.
    void saveOnce();

signals:
    // A refusal or failure, once per opened file, for the screen.
    void signal_writeBackProblem(const QString &text);

protected:
    void run() override;

private:
    bool keepRunning();
    bool waitFor(int milliseconds);
    static bool readyToSave();
    void sayOnce(const WriteBackTarget &target, const QString &text);

    QMutex m_lock;
    QWaitCondition m_wake;
    bool m_running = false;
    std::atomic<int> m_intervalMs{120000};
    std::atomic<int> m_idleMs{500};
};
