// Why an ffmpeg run failed, read from the last lines it printed: the input
// split into lines at CR and LF, as the program splits ffmpeg's output.
#include "ffmpegfailure.h"
#include "fuzzinput.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLocal8Bit(reinterpret_cast<const char *>(data), int(size));
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    const QStringList lines = text.split(lineEnd);
    const QString reason = ffmpegFailureReason(lines);
    // The reason is taken from the lines, never made up.
    if (!reason.isEmpty() && !text.contains(reason.trimmed()))
        __builtin_trap();
    for (const QString &line : lines) {
        const QString error = ffmpegErrorText(line);
        if (!error.isEmpty() && !line.contains(error))
            __builtin_trap();
    }
    return 0;
}
