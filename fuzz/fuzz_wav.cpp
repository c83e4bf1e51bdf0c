// WAVE header check, chunk walk and the whole-file reader.
#include "fuzzinput.h"
#include "wavfile.h"

// Runs the header check and the chunk walk on the raw bytes, whatever either finds, then loads
// them as a file; the peak is taken of 16-bit samples only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    bool bigEndian = false;
    WavHead head;
    checkWavHead(bytes, qint64(size), &bigEndian, &head);
    qint64 offset = 0, dataSize = 0;
    findWavData(bytes, qint64(size), &offset, &dataSize);

    WavFile wav;
    if (wav.load(fuzzinput::asFile(data, size))) {
        wav.duration();
        if (wav.bitsPerSample() == 16)
            wav.peak16();
    }
    return 0;
}
