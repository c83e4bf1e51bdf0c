/* The recognition job: request, resume offset, audio and script streams,
   progress packets and the result. */
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "svcinternal.h"

/* Carries out one recognition job on a connected socket. subtitle_audio checks the arguments,
   builds the task and leaves it in the context for run_request. upload_audio does the exchange in
   a fixed order: request, acknowledgement with the resume offset, the rest of the audio, the
   script, then packets until a result or a failure. The task holds the open files, sizes and
   progress callback these steps share. CHUNK_SIZE is the step of the progress reports, not the
   size of a send. */
#define CHUNK_SIZE 1024
/* Blocks of 1 MB streamed a quarter faster than 256 KB ones; 4 MB gained nothing. */
#define STREAM_BLOCK_SIZE (1024 * 1024)
#define FILE_BUFFER_SIZE (64 * 1024)

/* Owns its strings, open files and request packet; progress and callback are borrowed from the
   caller and must outlive the job. */
struct AudioTask {
    FILE *audio_file;
    FILE *script_file;
    /* Taken from the acknowledgement; between 0 and audio_size, both included. */
    int resume_offset;
    char duration[32];
    int hours, minutes, seconds;
    int audio_size;
    char *audio_path;
    /* 32 hex digits of the MD5 and the closing NUL. */
    char audio_finger[33];
    int script_size;
    char *script_path; /* NULL without a script */
    char script_finger[33];
    char *user;
    char *session;
    char *type;
    int size;
    char *source_finger;
    Packet *request;
    ProgressRecord *progress;
    ProgressCallback callback;
    BodyBuilder body_builder;
    char progress_text[64]; /* per job, so concurrent jobs never share it */
};

/* Also takes a half-built task: new_audio_task zeroes the memory, so whatever was not reached is
   still NULL. */
void free_audio_task(AudioTask *task)
{
    if (!task)
        return;
    if (task->audio_file)
        fclose(task->audio_file);
    if (task->script_file)
        fclose(task->script_file);
    free(task->audio_path);
    free(task->script_path);
    free(task->user);
    free(task->session);
    free(task->type);
    free(task->source_finger);
    free_packet(task->request);
    free(task);
}

/* Both separators count, so "a/b\c.wav" gives "c.wav". The result points into path and is valid
   only as long as path is. */
static const char *base_name(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; p++) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

static char *build_audio_request_body(AudioTask *task)
{
    JsonItem *object = json_create_object();
    if (!object)
        return NULL;
    int script = task->script_path != NULL;
    /* Failures are gathered in rc, so a single check after the last member decides whether the
       object is printed at all. */
    int rc = 0;
    rc |= json_add_string(object, "username", task->user);
    rc |= json_add_string(object, "session", task->session);
    rc |= json_add_string(object, "filename", base_name(task->audio_path));
    rc |= json_add_int(object, "audio_size", task->audio_size);
    rc |= json_add_string(object, "fingerprint", task->audio_finger);
    rc |= json_add_string(object, "type", task->type);
    rc |= json_add_int(object, "size", task->size);
    rc |= json_add_string(object, "source_finger", task->source_finger);
    rc |= json_add_string(object, "textname", script ? base_name(task->script_path) : "");
    rc |= json_add_string(object, "text_finger", script ? task->script_finger : "");
    /* Stays 0 without a script, matching the two empty strings above it. */
    rc |= json_add_int(object, "text_size", task->script_size);
    rc |= json_add_string(object, "duration", task->duration);
    rc |= json_add_int(object, "hours", task->hours);
    rc |= json_add_int(object, "minutes", task->minutes);
    rc |= json_add_int(object, "seconds", task->seconds);
    char *text = rc == 0 ? json_print(object, 0, 1) : NULL;
    json_delete(object);
    return text;
}

static void report(AudioTask *task, const char *text)
{
    if (!task->progress || !task->callback)
        return;
    /* The text is lent for the length of the call: the pointer is cleared afterwards and the
       buffer reused or freed, so a callback that keeps the text must copy it. */
    task->progress->text = text;
    task->callback(task->progress);
    task->progress->text = NULL;
}

/* Opens a file and reads its size; 0, or the errnum code of the failure. */
static int open_sized(const char *path, FILE **file, int *size)
{
    *file = fopen(path, "rbe");
    if (!*file)
        return 9;
    setvbuf(*file, NULL, _IOFBF, FILE_BUFFER_SIZE);
    struct stat st;
    /* Sizes are kept and sent as int, so a larger file is refused. The file stays open in the task
       on this path; free_audio_task closes it. */
    if (fstat(fileno(*file), &st) != 0 || st.st_size < 0 || st.st_size > INT_MAX)
        return 10;
    *size = (int)st.st_size;
    return 0;
}

/* Sends a chunk completely; MSG_MORE lets the kernel coalesce the small
   chunks, and the stream is pushed out when it ends. */
static int send_chunk(int fd, const char *bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        /* With MSG_NOSIGNAL a connection closed by the peer comes back as an error instead of a
           SIGPIPE that could end the program. */
        ssize_t n = send(fd, bytes + done, count - done, MSG_NOSIGNAL | MSG_MORE);
        if (n > 0) {
            done += (size_t)n;
            continue;
        }
        if (n == 0)
            return -1;
        /* A full send buffer or an interrupting signal is no failure; the loop waits for room and
           goes on from done. */
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return -1;
        if (wait_socket(fd, POLLOUT, STREAM_SEND_WAIT_SECONDS) != 1)
            return -1;
    }
    return 0;
}

static void push_pending(int fd)
{
    /* On TCP, setting this option flushes what MSG_MORE held back. The result is ignored, as a
       socket of another kind, such as a Unix socket pair, refuses the option. */
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

/* Writes the decimal digits of value at out; returns the end. */
static char *put_decimal(char *out, unsigned value)
{
    /* Enough for the largest 32-bit value, 4294967295. No NUL is written; the caller ends the
       string. */
    char digits[10];
    int n = 0;
    /* Digits come out lowest first, so 305 is stored as 5, 0, 3 and copied backwards. The test at
       the end makes 0 give "0" rather than nothing. */
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    while (n)
        *out++ = digits[--n];
    return out;
}

/* Stage 1 or 2 progress for every CHUNK_SIZE bytes of a block of count bytes
   just sent. An upload reports every kilobyte, so the texts are built by hand:
   snprintf for each took about a quarter of the streaming time. */
static void report_chunks(AudioTask *task, int total, int *sent, size_t count, int stage)
{
    const int block_end = *sent + (int)count;
    if (!task->progress || !task->callback) {
        *sent = block_end;
        return;
    }
    char *text = task->progress_text;
    /* The total is the same for the whole block, so "total, " is written once and only the part
       from position on is rewritten. */
    char *position = put_decimal(text, (unsigned)total);
    *position++ = ',';
    *position++ = ' ';
    /* The last step is cut to the block's end: 2500 bytes of 2500 in stage 1 give "2500, 1024,1",
       "2500, 2048,1" and "2500, 2500,1". */
    while (*sent < block_end) {
        *sent = *sent + CHUNK_SIZE < block_end ? *sent + CHUNK_SIZE : block_end;
        char *end = put_decimal(position, (unsigned)*sent);
        *end++ = ',';
        *end++ = (char)('0' + stage);
        *end = '\0';
        report(task, text);
    }
}

/* Streams the file from its current position; stage 1 or 2 progress for
   every chunk of CHUNK_SIZE bytes. The file is read and sent in blocks of
   many chunks (one system call each instead of one per chunk); the chunks'
   reports follow each block. */
static int stream_file(int fd, AudioTask *task, FILE *file, int total, int stage)
{
    char *block = malloc(STREAM_BLOCK_SIZE);
    if (!block)
        return -1;
    int sent = 0;
    int rc = 0;
    for (;;) {
        /* Zero means either the end of the file or a read error; ferror after the loop tells them
           apart. */
        size_t n = fread(block, 1, STREAM_BLOCK_SIZE, file);
        if (n == 0)
            break;
        if (send_chunk(fd, block, n) != 0) {
            rc = -1;
            break;
        }
        report_chunks(task, total, &sent, n, stage);
    }
    free(block);
    if (rc != 0)
        return -1;
    /* Comes before the error check, so bytes already handed to the socket are not held back even
       when reading failed. */
    push_pending(fd);
    return ferror(file) ? -1 : 0;
}

static int read_resume_offset(int fd, AudioTask *task)
{
    Packet *ack = read_packet(fd);
    if (!ack)
        return -1;
    /* The fields are copied out first because the packet is freed before they are checked. */
    int status = ack->header.status;
    uint32_t command = ack->header.command;
    /* In the acknowledgement this header field carries the resume offset. */
    int32_t offset = ack->header.body_length;
    free_packet(ack);
    if (command != 100 + CMD_AUDIO) {
        errnum = 14;
        return -1;
    }
    if (status == 300) {
        errnum = 74;
        return -1;
    }
    if (status != 0) {
        errnum = 13;
        return -1;
    }
    /* An offset equal to audio_size is valid: upload_audio then streams no audio. A negative or
       larger one would make the seek and the remaining count meaningless. */
    if (offset < 0 || offset > task->audio_size) {
        errnum = 62;
        return -1;
    }
    task->resume_offset = offset;
    return 0;
}

static void report_service_progress(AudioTask *task, const char *body)
{
    if (!task->progress || !task->callback)
        return;
    /* Room for ",3" and the NUL: "100,40" takes 9 bytes as "100,40,3". If the allocation fails,
       only this report is lost, not the job. */
    size_t length = strlen(body) + 3;
    char *text = malloc(length);
    if (!text)
        return;
    snprintf(text, length, "%s,3", body);
    report(task, text);
    free(text);
}

/* The position of a progress body "total,position"; -1 when it has none. */
static long long progress_position(const char *body)
{
    const char *comma = strchr(body, ',');
    if (!comma)
        return -1;
    char *end = NULL;
    long long position = strtoll(comma + 1, &end, 10);
    /* strtoll leaves end where it started when it finds no number, which tells "100,x" from a real
       position 0. */
    return end == comma + 1 ? -1 : position;
}

/* Progress packets are read as long as their position grows now and then: a
   service that repeats the same progress for longer than the stall limit
   (tests shorten it through QUVEXA_SVC_PROGRESS_LIMIT_MS) fails the job as a
   reply that never came. */
static Packet *read_recognition_result(int fd, AudioTask *task)
{
    const long long stall_limit =
        shortened_limit_ms("QUVEXA_SVC_PROGRESS_LIMIT_MS", (long long)PROGRESS_STALL_SECONDS * 1000);
    long long last_advance = now_ms();
    /* Starts below every valid position, so a first report of 0 already counts as an advance. */
    long long furthest = -1;
    for (;;) {
        Packet *packet = read_packet(fd);
        if (!packet)
            return NULL;
        int status = packet->header.status;
        /* Status -1 marks a progress packet; any other status ends the loop. */
        if (status == -1) {
            uint32_t has_body = packet->header.has_body;
            if (has_body != 1) {
                free_packet(packet);
                errnum = has_body == 0 ? 67 : 68;
                return NULL;
            }
            long long position = packet->body ? progress_position(packet->body) : -1;
            /* Only a new maximum restarts the clock. After 10, 20, 15, 20 it still runs from the
               first 20. */
            if (position > furthest) {
                furthest = position;
                last_advance = now_ms();
            }
            if (packet->body)
                report_service_progress(task, packet->body);
            free_packet(packet);
            /* Checked after each progress packet, so one that advances has just reset the clock
               and passes. */
            if (now_ms() - last_advance > stall_limit) {
                errnum = 11;
                return NULL;
            }
            continue;
        }
        if (status == 0) {
            if (packet->header.body_length == 0 || !packet->body) {
                free_packet(packet);
                errnum = 16;
                return NULL;
            }
            /* errnum is set on success too, so callers must go by the returned packet and not by a
               nonzero errnum. */
            errnum = 58;
            report(task, "1,1,4");
            return packet;
        }
        free_packet(packet);
        switch (status) {
        case -2: errnum = 69; break;
        case -3: errnum = 70; break;
        case -4: errnum = 71; break;
        case -5: errnum = 72; break;
        default: errnum = 73; break;
        }
        return NULL;
    }
}

/* Returns the result packet, which the caller must free, or NULL on failure. The files it opens
   stay in the task until free_audio_task, so a task is good for one call. */
Packet *upload_audio(int fd, AudioTask *task)
{
    int code = open_sized(task->audio_path, &task->audio_file, &task->audio_size);
    if (code == 0 && task->script_path)
        code = open_sized(task->script_path, &task->script_file, &task->script_size);
    if (code != 0) {
        errnum = code;
        return NULL;
    }
    /* The fingerprints and the sizes above must be in place before body_builder runs, since it
       writes them into the request. */
    md5_file_hex(task->audio_path, task->audio_finger);
    if (task->script_path)
        md5_file_hex(task->script_path, task->script_finger);

    task->request = new_packet();
    char *body = task->request ? task->body_builder(task) : NULL;
    if (!body) {
        errnum = 4;
        return NULL;
    }
    task->request->header = (PacketHeader){ PACKET_MAGIC, PACKET_VERSION, CMD_AUDIO, 0, 1,
                                            (int32_t)strlen(body) };
    task->request->body = body;
    if (send_packet(fd, task->request) != 0)
        return NULL;

    /* Nothing may be streamed before this reply, as it decides where the audio starts. */
    if (read_resume_offset(fd, task) != 0)
        return NULL;
    if (fseeko(task->audio_file, task->resume_offset, SEEK_SET) != 0) {
        errnum = 15;
        return NULL;
    }
    /* Progress counts only what is left to send: with 3000 bytes and an offset of 1000 the total
       is 2000, counted from 0. */
    if (task->resume_offset != task->audio_size
        && stream_file(fd, task, task->audio_file, task->audio_size - task->resume_offset, 1)
            != 0) {
        perror("send data error");
        errnum = 63;
        return NULL;
    }
    /* The script has no resume offset and is sent whole, after the audio. */
    if (task->script_file && stream_file(fd, task, task->script_file, task->script_size, 2) != 0) {
        errnum = 64;
        return NULL;
    }
    return read_recognition_result(fd, task);
}

static char *copy_or(const char *text, const char *fallback)
{
    return strdup(text ? text : fallback);
}

/* Copies the strings, so the caller's may go once it returns; the progress record and callback are
   kept as pointers. */
AudioTask *new_audio_task(const char *user, const char *session, const char *audio_path,
                          const char *script_path, const AudioJobInfo *info)
{
    AudioTask *task = calloc(1, sizeof *task);
    if (!task)
        return NULL;
    task->audio_path = strdup(audio_path);
    task->script_path = script_path ? strdup(script_path) : NULL;
    task->user = strdup(user);
    task->session = strdup(session);
    task->type = copy_or(info->type, "unknown");
    task->source_finger = copy_or(info->source_finger, "unknown");
    /* A NULL script_path is a failure only if a script was asked for. */
    if (!task->audio_path || (script_path && !task->script_path) || !task->user
        || !task->session || !task->type || !task->source_finger) {
        free_audio_task(task);
        return NULL;
    }
    task->body_builder = build_audio_request_body;
    /* 12345 seconds become 3 hours, 25 minutes and 45 seconds, and the duration text "3:25:45",
       without leading zeros. */
    task->hours = info->seconds / 3600;
    task->minutes = info->seconds % 3600 / 60;
    task->seconds = info->seconds % 3600 % 60;
    snprintf(task->duration, sizeof task->duration, "%d:%d:%d", task->hours, task->minutes,
             task->seconds);
    task->size = info->size;
    task->progress = info->progress;
    task->callback = info->callback;
    return task;
}

int subtitle_audio(ServiceContext *ctx, const char *user, const char *session,
                   const char *audio_path, const char *script_path, const AudioJobInfo *info,
                   char **result)
{
    if (!ctx || !user || !session || !audio_path || !info || !result) {
        param_error();
        errnum = 3;
        return -1;
    }
    *result = NULL;
    /* A context takes one command. Nothing here sets it back, so even a call that fails on the
       size checks below leaves the context used. */
    if (ctx->command != 0) {
        errnum = 6;
        return -1;
    }
    ctx->command = CMD_AUDIO;

    struct stat st;
    /* An audio file that cannot be examined passes here and fails in open_sized with 9, while a
       missing script is refused below with 10, like an empty one. */
    if (stat(audio_path, &st) == 0 && st.st_size == 0) {
        fputs("audio file too little\n", stdout);
        errnum = 10;
        return -1;
    }
    if (script_path) {
        long long script_size = stat(script_path, &st) == 0 ? (long long)st.st_size : -1;
        if (script_size <= 0) {
            fputs("text file too little\n", stdout);
            errnum = 10;
            return -1;
        }
    }
    AudioTask *task = new_audio_task(user, session, audio_path, script_path, info);
    if (!task) {
        errnum = 4;
        return -1;
    }
    /* From here the context holds the task, which is not freed in this function. */
    ctx->audio_task = task;
    int rc = run_request(ctx);
    free_packet(task->request);
    /* Cleared so that free_audio_task does not free the packet a second time. */
    task->request = NULL;
    /* On success the result points into the reply held by the context: the caller must not free it
       or use it after that reply is gone. */
    if (rc != 0)
        return -1;
    *result = ctx->final_audio_reply->body;
    return 0;
}
