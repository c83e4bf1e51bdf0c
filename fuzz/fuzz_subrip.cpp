// SubRip and recognition-result reader, with and without the second index.
#include "fuzzinput.h"
#include "subtitleformats.h"

// Parses the bytes from memory in both index modes, formatting each entry's times as a time line,
// then reads them again through the file reader into a fresh list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = fuzzinput::bytes(data, size);
    for (bool withSecondIndex : {false, true}) {
        SrtEntryList entries;
        parseResultText(text, entries, withSecondIndex);
        for (const SrtEntry &entry : entries)
            srtTimeLine(entry.start, entry.end);
    }
    SrtEntryList entries;
    loadSubtitleResultFile(fuzzinput::asFile(data, size), entries);
    return 0;
}
