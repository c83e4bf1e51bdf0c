// A script or subtitle file turned into the local code page: UTF-8
// detection, BOM and conversion, written to a file of its own.
#include "fuzzinput.h"
#include "textencoding.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzinput::quiet();
    static const QString destination = QDir::tempPath() + QStringLiteral("/converted.txt");
    convertTextFileToLocal(fuzzinput::asFile(data, size), destination);
    return 0;
}
