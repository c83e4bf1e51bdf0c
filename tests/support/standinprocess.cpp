#include "standinprocess.h"

#include <QDeadlineTimer>
#include <QDir>

StandinProcess::StandinProcess()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

StandinProcess::~StandinProcess()
{
    // Has to happen before the members are destroyed, as m_tempDir deletes the data folder the
    // child is using.
    stop();
}

QString StandinProcess::program()
{
    return qEnvironmentVariable("QUVEXA_STANDIN");
}

bool StandinProcess::start(const QStringList &extra)
{
    stop();
    m_error.clear();
    if (program().isEmpty()) {
        m_error = QStringLiteral("QUVEXA_STANDIN is not set");
        return false;
    }
    QStringList args = extra;
    const int dataAt = args.indexOf(QStringLiteral("--data"));
    if (dataAt >= 0 && dataAt + 1 < args.size()) {
        m_dataDir = args.at(dataAt + 1);
    } else {
        if (!m_tempDir) {
            m_tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/standin-XXXXXX"));
            if (!m_tempDir->isValid()) {
                m_error = QStringLiteral("cannot create a data folder");
                return false;
            }
        }
        m_dataDir = m_tempDir->path() + QStringLiteral("/data");
        args << QStringLiteral("--data") << m_dataDir;
    }
    const QStringList defaults{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--http-port"),
                               QStringLiteral("0"), QStringLiteral("--job-delay"), QStringLiteral("0")};
    // Names and values alternate, hence the step of two; a name already in args keeps the caller's
    // value.
    for (int i = 0; i < defaults.size(); i += 2) {
        if (!args.contains(defaults.at(i)))
            args << defaults.at(i) << defaults.at(i + 1);
    }

    if (!m_logFile.isEmpty()) {
        // In the forwarded mode set by the constructor the child's errors would bypass the file.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(m_logFile, QIODevice::Append);
    }
    if (m_descriptorLimit > 0) {
        // The shell sets both limits and becomes the stand-in.
        const QString script = QStringLiteral("ulimit -n %1 && exec \"$0\" \"$@\"").arg(m_descriptorLimit);
        m_process.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script, program()} + args);
    } else {
        m_process.start(program(), args);
    }
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    // First line: "listening HOST SERVICEPORT HTTPPORT".
    QDeadlineTimer deadline(30000);
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()
            || !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // A full line may have arrived just as the child ended or the time ran out, so look
            // once more before giving up.
            if (m_process.canReadLine())
                break;
            m_error = QStringLiteral("stand-in did not report its ports");
            stop();
            return false;
        }
    }
    const QStringList words = QString::fromUtf8(m_process.readLine()).trimmed().split(QLatin1Char(' '));
    if (words.size() != 4 || words.at(0) != QLatin1String("listening")) {
        m_error = QStringLiteral("unexpected first line from the stand-in");
        stop();
        return false;
    }
    m_host = words.at(1);
    m_servicePort = quint16(words.at(2).toUInt());
    m_httpPort = quint16(words.at(3).toUInt());
    return true;
}

// Asks the child to end and forces it after 10 seconds. Safe to call repeatedly; m_host and
// m_dataDir keep their values.
void StandinProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    m_servicePort = 0;
    m_httpPort = 0;
}

void StandinProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
    m_servicePort = 0;
    m_httpPort = 0;
}

bool StandinProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}
