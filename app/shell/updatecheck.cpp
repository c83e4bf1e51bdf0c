/*
 * Provides the steps around an update check: building the file's address, reading its text,
 * comparing versions and starting the updater. The functions share no state, so the caller passes
 * results from one to the next.
 */
#include "updatecheck.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

UpdateInfo parseUpdateFile(const QByteArray &bytes)
{
    UpdateInfo info;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        // Trimming also removes the CR that splitting at LF leaves behind.
        const QString line = raw.trimmed();
        if (line.isEmpty() || !line.contains(QLatin1Char('=')))
            continue;
        const QStringList parts = line.split(QLatin1Char('='));
        const QString &key = parts.at(0);
        // The test for "=" above guarantees two parts; "version=" gives an empty value.
        const QString &value = parts.at(1);
        if (key == QLatin1String("version"))
            info.version = value;
        else if (key == QLatin1String("url"))
            info.url = value;
    }
    return info;
}

bool isNewerVersion(const QString &current, const QString &offered)
{
    // Equal texts compare as 0, so the same version is not newer.
    return QString::compare(current, offered, Qt::CaseSensitive) < 0;
}

QUrl updateFileUrl(const QString &host, int port)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/Quvexa/update/version2.0.ini"));
    return url;
}

QString updaterProgramPath()
{
    const QString overridden = qEnvironmentVariable("QUVEXA_UPDATER");
    if (!overridden.isEmpty())
        return overridden;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quvexa-updater");
}

bool startUpdater(const QString &packageUrl)
{
    // True means that the process started, not that it succeeded.
    return QProcess::startDetached(updaterProgramPath(), {packageUrl});
}
