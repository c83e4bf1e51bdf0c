// The stand-in's reader of an uploaded WAV: its header and the energy
// analysis of its samples.
#include "fuzzinput.h"
#include "speechsegmenter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SpeechSegmenter segmenter;
    QString error;
    if (!segmenter.analyse(fuzzinput::asFile(data, size), &error))
        return 0;
    qint64 last = 0;
    for (const SpeechSegmenter::Segment &segment : segmenter.segments()) {
        if (segment.startMs < last || segment.endMs < segment.startMs || segment.endMs > segmenter.durationMs())
            __builtin_trap();
        last = segment.endMs;
    }
    return 0;
}
