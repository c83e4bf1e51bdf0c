// Config.ini as the program reads it at start: the values it takes from the
// file (user name, flags, service hosts and ports) and the defaults it
// writes back where one is missing.
#include "appstate.h"
#include "fuzzinput.h"
#include "passwordstore.h"
#include "settings.h"

#include <QDir>
#include <QFile>

namespace {

// No desktop keyring in a fuzz run: nothing is remembered.
class NoPasswordStore : public PasswordStore
{
public:
    bool lookup(const QString &, QString *password) override
    {
        password->clear();
        return true;
    }
    bool save(const QString &, const QString &) override { return true; }
    bool remove(const QString &) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzinput::quiet();
    static NoPasswordStore store;
    setPasswordStore(&store);
    static const QString root = fuzzinput::scratchFolder(QStringLiteral("configroot"));
    g_dataRootPath = root;
    QDir().mkpath(root + QStringLiteral("/Quvexa"));
    QFile file(configFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    loadBaseSettings();
    const auto portOk = [](int port) { return port > 0 && port <= 65535; };
    if (!portOk(g_servicePort) || !portOk(g_redeemPort) || !portOk(g_updatePort))
        __builtin_trap();
    if (g_serviceHost.isEmpty() || g_redeemHost.isEmpty() || g_updateHost.isEmpty())
        __builtin_trap();
    return 0;
}
