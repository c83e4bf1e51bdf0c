// The waveform reader: WAV header, chunk walk and the piece-by-piece peak
// summary, next to the whole-file reader's summary of the same bytes.
#include "fuzzinput.h"
#include "wavepeaks.h"
#include "wavfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzinput::quiet();
    const QString path = fuzzinput::asFile(data, size);
    WavePeaks peaks;
    const bool read = loadWavePeaks(path, &peaks);
    if (read && peaks.blocks.size() != (peaks.sampleCount + 159) / 160)
        __builtin_trap();
    WavFile wav;
    if (wav.load(path) && wav.bitsPerSample() == 16)
        buildWavePeaks(wav);
    return 0;
}
