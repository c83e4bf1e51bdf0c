#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Runs the stand-in service (path in QUVEXA_STANDIN) on free loopback ports
// with a private data folder that outlives restarts of the same object.
class StandinProcess
{
public:
    StandinProcess();
    ~StandinProcess();

    static QString program();

    // Appends the stand-in's log (its standard error) to a file instead of
    // passing it through; applies from the next start.
    void setLogFile(const QString &path) { m_logFile = path; }
    // Starts under this descriptor limit, soft and hard (0: inherited);
    // applies from the next start.
    void setDescriptorLimit(int limit) { m_descriptorLimit = limit; }

    // Starts with the given extra options; --port 0, --http-port 0,
    // --job-delay 0 and --data are added unless given. Waits for the ports.
    bool start(const QStringList &args = {});
    void stop();
    // Ends the process at once (SIGKILL), as a crash would.
    void kill();
    bool isRunning() const;

    QString host() const { return m_host; }
    quint16 servicePort() const { return m_servicePort; }
    quint16 httpPort() const { return m_httpPort; }
    QString dataDir() const { return m_dataDir; }
    QString errorString() const { return m_error; }

private:
    std::unique_ptr<QTemporaryDir> m_tempDir;
    QProcess m_process;
    QString m_host;
    QString m_dataDir;
    QString m_error;
    QString m_logFile;
    int m_descriptorLimit = 0;
    quint16 m_servicePort = 0;
    quint16 m_httpPort = 0;
};
