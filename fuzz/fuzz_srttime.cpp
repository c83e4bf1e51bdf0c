// Time parser of the SubRip time line.
#include "fuzzinput.h"
#include "subtitleformats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const SrtTime time = parseSrtTime(fuzzinput::bytes(data, size));
    srtTimeLine(time, time);
    return 0;
}
