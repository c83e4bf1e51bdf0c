/*
 * Loads the base settings from the INI file into the globals and writes single values back. Each
 * access opens its own QSettings on configFilePath(), and a missing or empty value is replaced by
 * its default, which is written to the file at once. loadBaseSettings() sets the order: the user
 * name comes before the password, which is looked up under that name, and the payment hosts go to
 * the service library once they are read.
 */
#include "settings.h"

#include "appstate.h"
#include "passwordstore.h"
#include "quvexasvc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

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

} // namespace

void setConfigValue(const QString &key, const QString &value)
{
    // While the data root is unknown nothing is stored and reads give an empty string, so the
    // loaders fall back to their defaults in memory.
    const QString path = configFilePath();
    if (path.isEmpty())
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(key, value);
    // Brings the value to the disk now; the permissions follow because on the first write the file
    // exists only from here on.
    settings.sync();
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
    // An empty value counts as missing, so a setting emptied by hand comes back as its default.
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
    // Only the number 1 sets the flag; "2" or "yes" reads as false and stays in the file.
    return value.toUInt(&ok) == 1 && ok;
}

static int loadPort(const QString &key, int defaultPort)
{
    const QString value = loadText(key, QString::number(defaultPort));
    bool ok = false;
    const int port = value.toInt(&ok);
    // A port out of range gives the default for this run without rewriting the file: "70000" for
    // ServicePort yields 30000.
    return ok && port > 0 && port <= 65535 ? port : defaultPort;
}

static bool s_passwordStoreUnanswered = false;

bool passwordStoreUnanswered()
{
    return s_passwordStoreUnanswered;
}

static void loadPassword()
{
    const QString key = QStringLiteral("/BaseSet/UserPwd");
    const QString clearText = getConfigValue(key);
    g_userPwd.clear();
    // Without a user name the store is not asked, and that does not count as unanswered.
    s_passwordStoreUnanswered = !g_userName.isEmpty() && !passwordStore()->lookup(g_userName, &g_userPwd);
    if (clearText.isEmpty()) {
        setConfigValue(key, QString());
        return;
    }
    // An older version kept the password in the file. It leaves the file only
    // once the store holds one; without a store it stays where it was.
    bool stored = !g_userPwd.isEmpty();
    if (!stored) {
        // The clear text serves this session even when saving it to the store fails; the file then
        // keeps it, and the next start tries again.
        g_userPwd = clearText;
        stored = !g_userName.isEmpty() && passwordStore()->save(g_userName, clearText);
    }
    if (stored)
        setConfigValue(key, QString());
}

void rememberFolderOf(const QString &filePath)
{
    g_folderPath = QFileInfo(filePath).absolutePath();
    setConfigValue(QStringLiteral("/BaseSet/FolderPath"), g_folderPath);
}

void loadBaseSettings()
{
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
