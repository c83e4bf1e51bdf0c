// The stand-in's data file: accounts, records and codes loaded from JSON,
// then written back and read again.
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
    static const QString folder = QDir::tempPath() + QStringLiteral("/store");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/standin.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    AccountStore store;
    QString error;
    if (!store.load(folder, &error))
        return 0;
    store.costLogText(QStringLiteral("demo"), 0, 200);
    store.usageText(QStringLiteral("demo"), 0, 100);
    if (!store.save(&error))
        return 0;
    AccountStore again;
    if (!again.load(folder, &error))
        __builtin_trap();
    return 0;
}
