#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// What the update file names: the newest version text and the package address.
struct UpdateInfo
{
    QString version;
    QString url;
};

// Reads "key=value" lines (UTF-8, LF or CR LF). The value ends at a second
// "="; key and value are not trimmed; the last line of a key wins.
UpdateInfo parseUpdateFile(const QByteArray &bytes);

// True when offered sorts after current as plain text (case-sensitive).
bool isNewerVersion(const QString &current, const QString &offered);

// "http://host:port/Quvexa/update/version2.0.ini"
QUrl updateFileUrl(const QString &host, int port);

// QUVEXA_UPDATER when set, else "quvexa-updater" beside the executable.
QString updaterProgramPath();

// Starts the updater detached with the package address as its one argument.
bool startUpdater(const QString &packageUrl);
