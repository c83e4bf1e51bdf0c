// Update file parser and the version comparison that follows it.
#include "fuzzinput.h"
#include "updatecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const UpdateInfo info = parseUpdateFile(fuzzinput::bytes(data, size));
    isNewerVersion(QStringLiteral("311"), info.version);
    return 0;
}
