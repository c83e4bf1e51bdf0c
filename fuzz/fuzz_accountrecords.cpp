// Cost-log and usage-history bodies as the account pop-ups read them.
#include "accountrecords.h"
#include "fuzzinput.h"
#include "localcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString body = fromLocalText(fuzzinput::bytes(data, size));
    parseCostLog(body);
    parseUsageHistory(body);
    return 0;
}
