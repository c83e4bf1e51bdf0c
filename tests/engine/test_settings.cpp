/*
 * Checks how settings travel between Config.ini and the g_ globals. loadBaseSettings() fills the
 * globals from the file and writes a default for a key that is missing, while setConfigValue() and
 * getConfigValue() work on single keys. The globals outlive a test, so init() puts the data root
 * back and deletes the file before each test and each data row; a row thus begins like a first
 * start unless it writes keys of its own. Tests that load settings hold a ScopedFakePasswordStore,
 * so that passwords go to a fake store.
 */
#include "appstate.h"
#include "fakepasswordstore.h"
#include "filesizelimit.h"
#include "quvexasvc.h"
#include "settings.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

class TestSettings final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstStartWritesDefaults_data();
    void firstStartWritesDefaults();
    void storedValuesAreRead();
    void flags_data();
    void flags();
    void ports_data();
    void ports();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void password_data();
    void password();
    void nothingWrittenWithoutDataRoot();
    void configReadableByOwnerOnly_data();
    void configReadableByOwnerOnly();
    void fullDiskKeepsSettings_data();
    void fullDiskKeepsSettings();
    void cutShortConfigKeepsWholeLines();
    void sameLengthValuesReadBack();

private:
    static QByteArray configBytes();
    // Kept apart from g_dataRootPath because nothingWrittenWithoutDataRoot() clears the global.
    QString m_dataRoot;
};

void TestSettings::initTestCase()
{
    initTestFolders();
    m_dataRoot = g_dataRootPath;
}

void TestSettings::init()
{
    // The root comes first: configFilePath() is built from it and is empty without it, so the
    // remove would otherwise miss the file the last test left.
    g_dataRootPath = m_dataRoot;
    QFile::remove(configFilePath());
}

QByteArray TestSettings::configBytes()
{
    QFile file(configFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSettings::firstStartWritesDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addRow("user name") << "/BaseSet/UserName" << "";
    QTest::addRow("password") << "/BaseSet/UserPwd" << "";
    QTest::addRow("remember") << "/BaseSet/IsRememberPwd" << "0";
    QTest::addRow("auto login") << "/BaseSet/IsAutoLogin" << "0";
    QTest::addRow("folder") << "/BaseSet/FolderPath" << "";
    QTest::addRow("service host") << "/BaseSet/ServiceHost" << "127.0.0.1";
    QTest::addRow("service port") << "/BaseSet/ServicePort" << "30000";
    QTest::addRow("web site") << "/BaseSet/WebSiteHost" << "127.0.0.1:9080";
    QTest::addRow("payment") << "/BaseSet/PayHost" << "127.0.0.1:9080";
    QTest::addRow("redeem host") << "/BaseSet/RedeemHost" << "127.0.0.1";
    QTest::addRow("redeem port") << "/BaseSet/RedeemPort" << "9080";
    QTest::addRow("update host") << "/BaseSet/UpdateHost" << "127.0.0.1";
    QTest::addRow("update port") << "/BaseSet/UpdatePort" << "9080";
}

void TestSettings::firstStartWritesDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    ScopedFakePasswordStore fake;
    QVERIFY(!QFile::exists(configFilePath()));
    QCOMPARE(configFilePath(), m_dataRoot + QStringLiteral("/Quvexa/Config.ini"));
    // Values left by an earlier test could hide a loader that only fills what it finds; wrong ones
    // are set on purpose so that each must be overwritten.
    g_userName = g_userPwd = g_folderPath = QStringLiteral("stale");
    g_isRememberPwd = g_isAutoLogin = true;
    loadBaseSettings();

    QSettings file(configFilePath(), QSettings::IniFormat);
    // An absent key also reads as empty text, so the rows with an empty default need contains() to
    // prove that the key was written.
    QVERIFY2(file.contains(key), qPrintable(key));
    QCOMPARE(file.value(key).toString(), value);
    QVERIFY(g_userName.isEmpty() && g_userPwd.isEmpty() && g_folderPath.isEmpty());
    QVERIFY(!g_isRememberPwd && !g_isAutoLogin);
    QCOMPARE(g_servicePort, 30000);
    QCOMPARE(g_updatePort, 9080);
}

void TestSettings::storedValuesAreRead()
{
    ScopedFakePasswordStore fake;
    setConfigValue(QStringLiteral("/BaseSet/UserName"), QStringLiteral("李雷"));
    setConfigValue(QStringLiteral("/BaseSet/FolderPath"), QStringLiteral("/媒体/课程"));
    setConfigValue(QStringLiteral("/BaseSet/ServiceHost"), QStringLiteral("svc.example"));
    setConfigValue(QStringLiteral("/BaseSet/ServicePort"), QStringLiteral("31000"));
    setConfigValue(QStringLiteral("/BaseSet/RedeemHost"), QStringLiteral("redeem.example"));
    setConfigValue(QStringLiteral("/BaseSet/UpdateHost"), QStringLiteral("update.example"));
    setConfigValue(QStringLiteral("/BaseSet/WebSiteHost"), QStringLiteral("www.example"));
    setConfigValue(QStringLiteral("/BaseSet/PayHost"), QStringLiteral("pay.example"));
    loadBaseSettings();
    QCOMPARE(g_userName, QStringLiteral("李雷"));
    QCOMPARE(g_folderPath, QStringLiteral("/媒体/课程"));
    QCOMPARE(g_serviceHost, QStringLiteral("svc.example"));
    QCOMPARE(g_servicePort, 31000);
    QCOMPARE(g_redeemHost, QStringLiteral("redeem.example"));
    QCOMPARE(g_updateHost, QStringLiteral("update.example"));
    QCOMPARE(g_webSiteHost, QStringLiteral("www.example"));
    QCOMPARE(g_payHost, QStringLiteral("pay.example"));
    // Follows PayHost one step further, into the payment address. Only the part up to "id=" is
    // compared, and the address is printed if that fails.
    char address[4096] = {};
    QVERIFY(subtitle_alipay("session-token", "user", address) > 0);
    QVERIFY2(QByteArray(address).startsWith("http://pay.example/alipay/index.php?id="), address);
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/NeverWritten")), QString());
}

void TestSettings::flags_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("expected");
    // Only the exact text "1" switches a flag on. Other numbers and words such as "2" or "true"
    // count as off, so a plain conversion to a number or to bool would fail these rows.
    QTest::addRow("1") << "1" << true;
    QTest::addRow("0") << "0" << false;
    QTest::addRow("2") << "2" << false;
    QTest::addRow("yes") << "yes" << false;
    QTest::addRow("true") << "true" << false;
    QTest::addRow("-1") << "-1" << false;
}

void TestSettings::flags()
{
    QFETCH(QString, stored);
    QFETCH(bool, expected);
    ScopedFakePasswordStore fake;
    setConfigValue(QStringLiteral("/BaseSet/IsRememberPwd"), stored);
    setConfigValue(QStringLiteral("/BaseSet/IsAutoLogin"), stored);
    loadBaseSettings();
    QCOMPARE(g_isRememberPwd, expected);
    QCOMPARE(g_isAutoLogin, expected);
    // A stored value is never rewritten.
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/IsAutoLogin")), stored);
}

void TestSettings::ports_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    // A TCP port lies between 1 and 65535. Text that is no number, 0 and 70000 all fall back to
    // the default 30000 rather than being cut to fit: 70000 in 16 bits would become 4464.
    QTest::addRow("valid") << "30001" << 30001;
    QTest::addRow("garbage") << "abc" << 30000;
    QTest::addRow("zero") << "0" << 30000;
    QTest::addRow("too large") << "70000" << 30000;
}

void TestSettings::ports()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    ScopedFakePasswordStore fake;
    setConfigValue(QStringLiteral("/BaseSet/ServicePort"), stored);
    loadBaseSettings();
    QCOMPARE(g_servicePort, expected);
}

void TestSettings::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addRow("ascii") << "/home/user/videos";
    QTest::addRow("chinese") << "/home/用户/视频 文件";
    // Semicolon, equals sign, comma and quotes have a meaning in an INI file. QSettings, for one,
    // takes an unquoted comma as the separator of a list, so such text comes back whole only if it
    // is quoted or escaped.
    QTest::addRow("special") << "a;b=c,d \"e\"";
}

void TestSettings::valuesRoundTrip()
{
    QFETCH(QString, value);
    setConfigValue(QStringLiteral("/BaseSet/FolderPath"), value);
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/FolderPath")), value);
}

void TestSettings::password_data()
{
    // The first three columns set the scene: whether the store works, what it holds and what the
    // file holds. The last three are the password loaded and the contents of store and file
    // afterwards.
    QTest::addColumn<bool>("storeRuns");
    QTest::addColumn<QString>("inStore");
    QTest::addColumn<QString>("inFile");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QString>("fileAfter");
    QTest::addRow("from store") << true << "s3cret-store" << "" << "s3cret-store" << "s3cret-store" << "";
    QTest::addRow("clear text moved") << true << "" << "s3cret-clear" << "s3cret-clear" << "s3cret-clear" << "";
    QTest::addRow("store wins") << true << "s3cret-store" << "s3cret-clear" << "s3cret-store" << "s3cret-store" << "";
    // Blanking it there would lose the only copy.
    QTest::addRow("no store keeps the file") << false << "" << "s3cret-clear" << "s3cret-clear" << ""
                                             << "s3cret-clear";
    QTest::addRow("none") << true << "" << "" << "" << "" << "";
}

void TestSettings::password()
{
    QFETCH(bool, storeRuns);
    QFETCH(QString, inStore);
    QFETCH(QString, inFile);
    QFETCH(QString, expected);
    QFETCH(QString, storedAfter);
    QFETCH(QString, fileAfter);
    ScopedFakePasswordStore fake;
    const QString user = QStringLiteral("韩梅梅");
    if (!inStore.isEmpty())
        fake.store.passwords.insert(user, inStore);
    fake.store.available = storeRuns;
    // The store files passwords under the user name, so the name must be in Config.ini before the
    // settings are loaded.
    setConfigValue(QStringLiteral("/BaseSet/UserName"), user);
    if (!inFile.isEmpty())
        setConfigValue(QStringLiteral("/BaseSet/UserPwd"), inFile);

    loadBaseSettings();
    QCOMPARE(g_userPwd, expected);
    // Switched on again so that load() can look inside; in the row without a store this shows that
    // nothing was saved there meanwhile.
    fake.store.available = true;
    QCOMPARE(fake.store.load(user), storedAfter);
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/UserPwd")), fileAfter);
    const QByteArray bytes = configBytes();
    QVERIFY(bytes.contains("UserPwd="));
    // Every test password contains "s3cret", so one search over the raw bytes finds a clear-text
    // copy under whatever key it was written.
    QCOMPARE(bytes.contains("s3cret"), !fileAfter.isEmpty());
}

void TestSettings::nothingWrittenWithoutDataRoot()
{
    const QString cwd = QDir::currentPath();
    QTemporaryDir dir;
    // With an empty root a careless path would be relative to the working folder or begin at the
    // root of the file system. The test works in an empty temporary folder, where a stray file
    // shows, and checks both places at the end.
    QVERIFY(QDir::setCurrent(dir.path()));
    g_dataRootPath.clear();
    QVERIFY(configFilePath().isEmpty());
    setConfigValue(QStringLiteral("/BaseSet/FolderPath"), QStringLiteral("/x"));
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/FolderPath")), QString());
    QDir::setCurrent(cwd);
    QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/Quvexa/Config.ini")));
}

void TestSettings::configReadableByOwnerOnly_data()
{
    QTest::addColumn<bool>("older");
    QTest::addRow("written by an older version, open to all") << true;
    QTest::addRow("made at first start") << false;
}

// Config.ini may hold a clear-text password of an older version: only its
// owner may read it, after the start and after every later write.
void TestSettings::configReadableByOwnerOnly()
{
    QFETCH(bool, older);
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // The older file lists all thirteen keys that a first start writes, so no default is missing
    // and the load has no reason to write one. Its permissions must be narrowed all the same.
    if (older) {
        QDir().mkpath(QFileInfo(configFilePath()).absolutePath());
        QFile file(configFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[BaseSet]\nUserName=alice\nUserPwd=clear-text\nIsRememberPwd=1\nIsAutoLogin=0\nFolderPath=\n"
                   "ServiceHost=127.0.0.1\nServicePort=30000\nWebSiteHost=127.0.0.1:9080\nPayHost=127.0.0.1:9080\n"
                   "RedeemHost=127.0.0.1\nRedeemPort=9080\nUpdateHost=127.0.0.1\nUpdatePort=9080\n");
        file.close();
        QVERIFY(file.setPermissions(ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    }
    ScopedFakePasswordStore store;
    store.store.available = false;  // the clear-text value stays where it is
    loadBaseSettings();
    QVERIFY(QFile::exists(configFilePath()));
    // On Unix Qt also reports the rights of the current user in ReadUser and WriteUser. They are
    // masked out, and what remains must come to 0600.
    QCOMPARE(QFile::permissions(configFilePath()) & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser), ownerOnly);
    setConfigValue(QStringLiteral("/BaseSet/FolderPath"), QStringLiteral("/tmp"));
    QCOMPARE(QFile::permissions(configFilePath()) & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser), ownerOnly);
}

// A full disk (a file-size limit) while settings are written: Config.ini
// keeps every byte, and the next start reads the settings the user had.
// Small: the whole file fits one block; large: keys of other programs'
// versions make it larger than the limit's block.
void TestSettings::fullDiskKeepsSettings_data()
{
    QTest::addColumn<int>("otherKeys");
    QTest::addColumn<int>("limit");
    // With 0 no byte can be written; with 64 a write may begin and then break off, which would
    // leave a file that was emptied or half written if it were rewritten in place.
    QTest::addRow("small file, no byte free") << 0 << 0;
    QTest::addRow("small file, one short block free") << 0 << 64;
    QTest::addRow("large file") << 3000 << 64 * 1024;
}

void TestSettings::fullDiskKeepsSettings()
{
    QFETCH(int, otherKeys);
    QFETCH(int, limit);
    ScopedFakePasswordStore fake;
    loadBaseSettings();
    setConfigValue(QStringLiteral("/BaseSet/UserName"), QStringLiteral("李雷"));
    setConfigValue(QStringLiteral("/BaseSet/ServiceHost"), QStringLiteral("svc.example"));
    setConfigValue(QStringLiteral("/BaseSet/FolderPath"), QStringLiteral("/媒体"));
    {
        // The block ends before the bytes are read because QSettings writes its pending changes
        // when it is destroyed.
        QSettings settings(configFilePath(), QSettings::IniFormat);
        // A missing key gives the load under the limit something to write.
        settings.remove(QStringLiteral("/BaseSet/UpdatePort"));
        for (int i = 0; i < otherKeys; ++i)
            settings.setValue(QStringLiteral("/Other/File%1").arg(i), QStringLiteral("/媒体/文件夹/%1.mp4").arg(i));
    }
    const QByteArray before = configBytes();
    // The file must be larger than the limit: otherwise a rewrite would succeed and the test would
    // prove nothing.
    QVERIFY(before.size() > limit);
    {
        // Three different writers run into the limit: the load, rememberFolderOf() and
        // setConfigValue() with a value of 200 characters. The limit ends with the block, since
        // the load below has to write again.
        FileSizeLimit limited{rlim_t(limit)};
        QVERIFY(limited.isSet());
        loadBaseSettings();  // writes the missing key's default
        rememberFolderOf(QStringLiteral("/其他/文件夹/a.mp4"));
        setConfigValue(QStringLiteral("/BaseSet/UserName"), QString(200, QLatin1Char('u')));
    }
    QCOMPARE(configBytes(), before);
    g_userName.clear();
    g_serviceHost.clear();
    loadBaseSettings();
    QCOMPARE(g_userName, QStringLiteral("李雷"));
    QCOMPARE(g_serviceHost, QStringLiteral("svc.example"));
    QCOMPARE(g_folderPath, QStringLiteral("/媒体"));
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/UpdatePort")), QStringLiteral("9080"));
    if (otherKeys > 0)
        QCOMPARE(getConfigValue(QStringLiteral("/Other/File%1").arg(otherKeys - 1)),
                 QStringLiteral("/媒体/文件夹/%1.mp4").arg(otherKeys - 1));
}

// A file cut short (by something else, or a disk fault) keeps every whole
// line; the next start writes the lost keys' defaults beside them.
void TestSettings::cutShortConfigKeepsWholeLines()
{
    ScopedFakePasswordStore fake;
    loadBaseSettings();
    setConfigValue(QStringLiteral("/BaseSet/RedeemHost"), QStringLiteral("redeem.example"));
    setConfigValue(QStringLiteral("/BaseSet/ServiceHost"), QStringLiteral("svc.example"));
    QByteArray text = configBytes();
    const int cut = text.indexOf("ServiceHost=");
    // The test relies on RedeemHost standing before ServiceHost in the file; only then does the
    // cut spare it.
    QVERIFY(cut > text.indexOf("RedeemHost="));
    // Five characters of the line remain, "Servi", without an equals sign or a line end. This
    // fragment must not spoil the ServiceHost default that the load writes.
    text.truncate(cut + 5);
    QFile file(configFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();
    loadBaseSettings();
    QCOMPARE(g_redeemHost, QStringLiteral("redeem.example"));
    QCOMPARE(g_serviceHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/RedeemHost")), QStringLiteral("redeem.example"));
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/ServiceHost")), QStringLiteral("127.0.0.1"));
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/UserPwd")), QString());
}

// Values written one after another at the same length read back at once.
void TestSettings::sameLengthValuesReadBack()
{
    for (int i = 0; i < 20; ++i) {
        // The value alternates between "0" and "1", so the file keeps its size from one write to
        // the next, and the writes may share one time stamp. A reader that used only these two to
        // notice a change would return the previous value.
        const QString value = QString::number(i % 2);
        setConfigValue(QStringLiteral("/BaseSet/ShowSystemTip"), value);
        QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/ShowSystemTip")), value);
    }
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
