// Project file reader (".qvpro").
#include "fuzzinput.h"
#include "xmloperate.h"

// Runs the project file reader over the input as a file and drops the setting.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzinput::quiet();
    _ProjectSetting setting;
    XmlOperate().ReadProjectSetting(fuzzinput::asFile(data, size), setting);
    return 0;
}
