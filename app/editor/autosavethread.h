#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// Writes the subtitle list back into the opened SRT file at a fixed interval
// (120 s) while a list is loaded and the media file has been played. It takes
// a copy of the list, path and encoding under g_srtEntriesMutex and writes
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

protected:
    void run() override;

private:
    bool keepRunning();
    bool waitFor(int milliseconds);
    static bool readyToSave();
    static void saveOnce();

    QMutex m_lock;
    QWaitCondition m_wake;
    bool m_running = false;
    std::atomic<int> m_intervalMs{120000};
    std::atomic<int> m_idleMs{500};
};
