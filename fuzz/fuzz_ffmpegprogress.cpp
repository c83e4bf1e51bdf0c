// ffmpeg's progress output as the program reads it: the preparation's
// "Duration:"/"time=" lines fed in pieces, and the conversion's "frame="
// lines. The first byte sets the piece length, the next four the frame total.
#include "convertarguments.h"
#include "ffmpegrun.h"
#include "fuzzinput.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    const int piece = data[0] + 1;
    int32_t frameTotal = 0;
    std::memcpy(&frameTotal, data + 1, sizeof frameTotal);
    const QByteArray text = fuzzinput::bytes(data + 5, size - 5);

    FfmpegProgress progress;
    for (int at = 0; at < text.size(); at += piece) {
        progress.feed(text.mid(at, piece));
        const double share = progress.share();
        if (!(share >= 0.0 && share <= 1.0))
            __builtin_trap();
    }
    for (const QByteArray &line : text.split('\r')) {
        const int percent = convertProgressPercent(QString::fromUtf8(line), frameTotal);
        if (percent < -1 || percent > 100)
            __builtin_trap();
    }
    return 0;
}
