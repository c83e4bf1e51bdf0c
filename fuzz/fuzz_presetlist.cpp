// Preset list reader.
#include "fuzzinput.h"
#include "xmloperate.h"

// Runs the preset list reader over the input as a file and drops the list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzinput::quiet();
    QVector<PresetValue> list;
    XmlOperate().ReadPresetList(fuzzinput::asFile(data, size), list);
    return 0;
}
