// Script reader: one entry per line of a text file in the local code page.
#include "fuzzinput.h"
#include "subtitleformats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SrtEntryList entries;
    loadTextLines(fuzzinput::asFile(data, size), entries);
    return 0;
}
