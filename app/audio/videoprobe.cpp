/*
 * Asks libavformat whether a file can be read, whether it holds real video and how long it runs.
 * Each early return hands back the defaults, so callers tell failure by readable being false.
 */
#include "videoprobe.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

VideoProbe probeVideo(const QString &path)
{
    VideoProbe probe;
    if (path.isEmpty())
        return probe;
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return probe;
    AVDictionary *options = nullptr;
    // Also keeps a local playlist from pulling in network addresses.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray name = QFile::encodeName(path);
    // On failure avformat_open_input frees the context itself.
    const int opened = avformat_open_input(&context, name.constData(), nullptr, &options);
    // Entries the open call did not use remain in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (opened < 0)
        return probe;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        probe.readable = true;
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVStream *stream = context->streams[i];
            // Cover art is stored as a video stream; skipping it keeps a song with a picture from
            // counting as video.
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
                && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                probe.hasVideo = true;
                // The mask keeps the 64-bit count within a non-negative int.
                probe.frames = static_cast<int>(stream->nb_frames & 0x7fffffff);
                if (stream->duration > 0)
                    probe.durationMs = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
                break;
            }
        }
        // Replaces the stream's value when known; 2500000 in AV_TIME_BASE units becomes 2500 ms.
        if (context->duration > 0)
            probe.durationMs = av_rescale(context->duration, 1000, AV_TIME_BASE);
    }
    avformat_close_input(&context);
    return probe;
}
