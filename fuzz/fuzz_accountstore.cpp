// The stand-in's earlier data file: accounts, records and codes imported
// from JSON into a fresh database, read back, and the database opened again.
#include "accountstore.h"
#include "fuzzinput.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The record texts' codec is made once and kept for the process.
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    (void)gbk;
    static const QString base = fuzzinput::scratchFolder(QStringLiteral("store"));
    const QString folder = base + QStringLiteral("/data");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/standin.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    QString error;
    {
        AccountStore store;
        if (!store.load(folder, &error)) {
            // A refused file is left as it was, and no database stays behind.
            if (!file.exists() || QFile::exists(store.filePath()))
                __builtin_trap();
            return 0;
        }
        store.costLogText(QStringLiteral("demo"), 0, 200);
        store.usageText(QStringLiteral("demo"), 0, 100);
        store.balance(QStringLiteral("demo"));
    }
    AccountStore again;
    if (!again.load(folder, &error) || file.exists())
        __builtin_trap();
    return 0;
}
