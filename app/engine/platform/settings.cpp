#include "settings.h"

#include "appstate.h"
#include "passwordstore.h"
#include "quvexasvc.h"
#include "safefilewrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QTemporaryFile>

QString configFilePath()
{
    if (g_dataRootPath.isEmpty())
        return QString();
    return QStringLiteral("%1/%2/%3").arg(g_dataRootPath, QStringLiteral("Quvexa"),
                                          QStringLiteral("Config.ini"));
}

namespace {

// The file may hold a clear-text password an older version left there: only
// its owner may read it, whoever made it and however it was last written.
void keepConfigPrivate(const QString &path)
{
    if (QFile::exists(path))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Every value as text: a line without "=" reads as no value before it is
// written and as an empty one after.
using ConfigValues = QMap<QString, QString>;
ConfigValues valuesOf(const QSettings &settings)
{
    ConfigValues values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key).toString());
    return values;
}

// A file of the work folder holding bytes, for QSettings to read or edit.
bool scratchCopy(QTemporaryFile &file, const QByteArray &bytes)
{
    const QString folder = g_tempWavFolder.isEmpty() ? QDir::tempPath() : g_tempWavFolder;
    file.setFileTemplate(folder + QStringLiteral("/config-XXXXXX.ini"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    file.close();
    return true;
}

// Config.ini's text with the key set, as QSettings writes it. QSettings
// (Qt 5.15) puts its file in place even when its last bytes did not reach
// the disk, so it edits a copy, and the text counts only when a second copy
// reads back every value.
bool editedConfigText(const QString &path, const QString &key, const QString &value, QByteArray *text)
{
    QFile current(path);
    QByteArray old;
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly))
            return false;
        old = current.readAll();
        if (current.error() != QFileDevice::NoError)
            return false;
    }
    QTemporaryFile edit;
    if (!scratchCopy(edit, old))
        return false;
    ConfigValues expected;
    {
        QSettings settings(edit.fileName(), QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
        // A damaged line (FormatError) is left out; the read-back below
        // tells whether the rest was written.
        if (settings.status() == QSettings::AccessError)
            return false;
        expected = valuesOf(settings);
    }
    QFile edited(edit.fileName());
    if (!edited.open(QIODevice::ReadOnly))
        return false;
    *text = edited.readAll();
    QTemporaryFile check;
    if (!scratchCopy(check, *text))
        return false;
    return valuesOf(QSettings(check.fileName(), QSettings::IniFormat)) == expected;
}

// QSettings keeps what it read of a file and reads it again only when its
// size or time changed: each text written gets a later time than the last,
// so one of the same size written within the same clock tick is read too.
void stampLaterThanLast(const QString &path)
{
    static QDateTime last;
    QFile file(path);
    const QDateTime written = QFileInfo(path).lastModified();
    if (last.isValid() && written <= last && file.open(QIODevice::ReadWrite))
        file.setFileTime(last.addMSecs(1), QFileDevice::FileModificationTime);
    last = QFileInfo(path).lastModified();
}

} // namespace

void setConfigValue(const QString &key, const QString &value)
{
    const QString path = configFilePath();
    if (path.isEmpty())
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    static QMutex oneAtATime;
    QMutexLocker locker(&oneAtATime);
    // On a full disk the file stays as it was.
    QByteArray text;
    if (editedConfigText(path, key, value, &text) && writeFileSafely(path, text))
        stampLaterThanLast(path);
    keepConfigPrivate(path);
}

QString getConfigValue(const QString &key)
{
    const QString path = configFilePath();
    if (path.isEmpty())
        return QString();
    QSettings settings(path, QSettings::IniFormat);
    return settings.value(key).toString();
}

static QString loadText(const QString &key, const QString &defaultValue)
{
    const QString value = getConfigValue(key);
    if (!value.isEmpty())
        return value;
    setConfigValue(key, defaultValue);
    return defaultValue;
}

static bool loadFlag(const QString &key)
{
    const QString value = getConfigValue(key);
    if (value.isEmpty()) {
        setConfigValue(key, QStringLiteral("0"));
        return false;
    }
    bool ok = false;
    return value.toUInt(&ok) == 1 && ok;
}

static int loadPort(const QString &key, int defaultPort)
{
    const QString value = loadText(key, QString::number(defaultPort));
    bool ok = false;
    const int port = value.toInt(&ok);
    return ok && port > 0 && port <= 65535 ? port : defaultPort;
}

static bool s_passwordStoreUnanswered = false;

bool passwordStoreUnanswered()
{
    return s_passwordStoreUnanswered;
}

static void loadPassword()
{
    assertGuiThread();
    const QString key = QStringLiteral("/BaseSet/UserPwd");
    const QString clearText = getConfigValue(key);
    g_userPwd.clear();
    s_passwordStoreUnanswered = !g_userName.isEmpty() && !passwordStore()->lookup(g_userName, &g_userPwd);
    if (clearText.isEmpty()) {
        setConfigValue(key, QString());
        return;
    }
    // An older version kept the password in the file. It leaves the file only
    // once the store holds one; without a store it stays where it was.
    bool stored = !g_userPwd.isEmpty();
    if (!stored) {
        g_userPwd = clearText;
        stored = !g_userName.isEmpty() && passwordStore()->save(g_userName, clearText);
    }
    if (stored)
        setConfigValue(key, QString());
}

void rememberFolderOf(const QString &filePath)
{
    assertGuiThread();
    g_folderPath = QFileInfo(filePath).absolutePath();
    setConfigValue(QStringLiteral("/BaseSet/FolderPath"), g_folderPath);
}

void loadBaseSettings()
{
    assertGuiThread();
    keepConfigPrivate(configFilePath());
    g_userName = loadText(QStringLiteral("/BaseSet/UserName"), QString());
    loadPassword();
    g_isRememberPwd = loadFlag(QStringLiteral("/BaseSet/IsRememberPwd"));
    g_isAutoLogin = loadFlag(QStringLiteral("/BaseSet/IsAutoLogin"));
    g_folderPath = loadText(QStringLiteral("/BaseSet/FolderPath"), QString());

    g_serviceHost = loadText(QStringLiteral("/BaseSet/ServiceHost"), QStringLiteral("127.0.0.1"));
    g_servicePort = loadPort(QStringLiteral("/BaseSet/ServicePort"), 30000);
    g_webSiteHost = loadText(QStringLiteral("/BaseSet/WebSiteHost"), QStringLiteral("127.0.0.1:9080"));
    g_payHost = loadText(QStringLiteral("/BaseSet/PayHost"), QStringLiteral("127.0.0.1:9080"));
    g_redeemHost = loadText(QStringLiteral("/BaseSet/RedeemHost"), QStringLiteral("127.0.0.1"));
    g_redeemPort = loadPort(QStringLiteral("/BaseSet/RedeemPort"), 9080);
    g_updateHost = loadText(QStringLiteral("/BaseSet/UpdateHost"), QStringLiteral("127.0.0.1"));
    g_updatePort = loadPort(QStringLiteral("/BaseSet/UpdatePort"), 9080);
    // The service library builds the payment page address from these two.
    subtitle_set_payment_hosts(g_webSiteHost.toUtf8().constData(), g_payHost.toUtf8().constData());
}
