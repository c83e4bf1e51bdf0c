// Project list reader.
#include "fuzzinput.h"
#include "xmloperate.h"

// Runs the project list reader over the input as a file and drops the list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzinput::quiet();
    QVector<ProjectItem> list;
    XmlOperate().ReadProjectList(fuzzinput::asFile(data, size), list);
    return 0;
}
