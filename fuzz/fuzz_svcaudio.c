/* The library's side of a recognition job: its request and a small audio
   file go out on one end of a socket pair, the input comes back on it as the
   service's acknowledgement, progress packets and result. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include "replysocket.h"
#include "svcinternal.h"

#define AUDIO_SIZE 3000

static void count_progress(ProgressRecord *record)
{
    /* Every text the program gets must be a string it can read. */
    if (!record->text || strlen(record->text) > 64 * 1024)
        __builtin_trap();
    ++*(int *)record->user;
}

static const char *audio_path(void)
{
    static char path[64];
    if (path[0])
        return path;
    int fd = memfd_create("audio", MFD_CLOEXEC);
    if (fd < 0)
        return NULL;
    char bytes[AUDIO_SIZE];
    for (int i = 0; i < AUDIO_SIZE; i++)
        bytes[i] = (char)(i * 7);
    if (write(fd, bytes, sizeof bytes) != (ssize_t)sizeof bytes)
        return NULL;
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return path;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *audio = audio_path();
    int fds[2];
    if (!audio || reply_socket(data, size, fds) != 0)
        return 0;

    int reports = 0;
    ProgressRecord record = { NULL, &reports };
    AudioJobInfo info = { 3, "clip.mp4", 12345, "f", &record, count_progress };
    AudioTask *task = new_audio_task("alice", "tok", audio, NULL, &info);
    Packet *result = task ? upload_audio(fds[0], task) : NULL;
    if (result && (!result->body || errnum != 58))
        __builtin_trap();
    free_packet(result);
    free_audio_task(task);
    close(fds[0]);
    close(fds[1]);
    return 0;
}
