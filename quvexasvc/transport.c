/* Packet framing and the non-blocking socket layer. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "svcinternal.h"

/* Turns packets into a 24-byte little-endian header plus body and moves them over a non-blocking
   TCP socket under time limits. open_connection() hands out the connected socket; send_command()
   then frames and sends the request and has check_reply() read and judge the answer. The send and
   receive loops try the socket first and poll only when it would block, which relies on
   connect_with_timeout() having set O_NONBLOCK. Failures come back as -1 or NULL, and the
   functions that talk to the service leave the reason in errnum. */
static void put_u32(unsigned char *out, uint32_t value)
{
    out[0] = (unsigned char)(value & 0xff);
    out[1] = (unsigned char)((value >> 8) & 0xff);
    out[2] = (unsigned char)((value >> 16) & 0xff);
    out[3] = (unsigned char)((value >> 24) & 0xff);
}

/* The casts come before the shifts because a byte of 128 or more, shifted left by 24 as an int,
   would overflow. */
static uint32_t get_u32(const unsigned char *in)
{
    return (uint32_t)in[0] | ((uint32_t)in[1] << 8) | ((uint32_t)in[2] << 16)
        | ((uint32_t)in[3] << 24);
}

/* Writing field by field keeps struct padding and host byte order off the wire: the magic 7099,
   0x1BBB, goes out as BB 1B 00 00. */
void encode_header(const PacketHeader *header, unsigned char out[PACKET_HEADER_SIZE])
{
    put_u32(out, header->magic);
    put_u32(out + 4, header->version);
    put_u32(out + 8, header->command);
    put_u32(out + 12, (uint32_t)header->status);
    put_u32(out + 16, header->has_body);
    put_u32(out + 20, (uint32_t)header->body_length);
}

void decode_header(const unsigned char in[PACKET_HEADER_SIZE], PacketHeader *header)
{
    header->magic = get_u32(in);
    header->version = get_u32(in + 4);
    header->command = get_u32(in + 8);
    header->status = (int32_t)get_u32(in + 12);
    header->has_body = get_u32(in + 16);
    header->body_length = (int32_t)get_u32(in + 20);
}

Packet *new_packet(void)
{
    return calloc(1, sizeof(Packet));
}

void free_packet(Packet *packet)
{
    if (!packet)
        return;
    free(packet->body);
    free(packet);
}

long long now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* Waits for events on fd for n seconds plus n milliseconds (0 = no limit).
   Returns 1 ready, 0 time-out, -1 error. Interrupted waits resume with the
   time left. */
int wait_socket(int fd, short events, int seconds)
{
    long long limit = (long long)seconds * 1000 + seconds;
    long long deadline = now_ms() + limit;
    for (;;) {
        struct pollfd pfd = { fd, events, 0 };
        int timeout = -1;
        if (seconds > 0) {
            long long left = deadline - now_ms();
            timeout = left > 0 ? (int)left : 0;
        }
        int rc = poll(&pfd, 1, timeout);
        /* Ready also covers an error or hang-up on the socket; the caller's next call on it
           reports which. */
        if (rc > 0)
            return 1;
        if (rc == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

static int would_block(int err)
{
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

static int connect_with_timeout(int fd, const char *host, int port, int seconds)
{
    if (fd < 0)
        return -1;
    char service[16];
    snprintf(service, sizeof service, "%d", port);
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    struct addrinfo *list = NULL;
    if (getaddrinfo(host, service, &hints, &list) != 0 || !list)
        return -1;
    struct sockaddr_storage addr;
    socklen_t addr_len = list->ai_addrlen;
    memcpy(&addr, list->ai_addr, addr_len);
    freeaddrinfo(list);

    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    if (connect(fd, (struct sockaddr *)&addr, addr_len) == 0)
        return 0;
    /* Both errors leave the connection being set up in the background, so the right step is to
       wait, not to call connect() again. */
    if (errno != EINPROGRESS && errno != EINTR)
        return -1;
    int ready = wait_socket(fd, POLLOUT, seconds);
    if (ready == 0) {
        errno = ETIMEDOUT;
        return -1;
    }
    if (ready < 0)
        return -1;
    /* Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded. */
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0 || err != 0) {
        errno = err;
        return -1;
    }
    return 0;
}

/* Returns a connected, non-blocking socket that the caller must pass to close_connection(). A
   failed socket(), name lookup or connect all end as errnum 5. */
int open_connection(const char *host, int port, int transport)
{
    if (!host || port == 0) {
        errnum = 3;
        return -1;
    }
    if (transport != 0 && transport != 1) {
        errnum = 2;
        return -1;
    }
    /* The datagram transport is never chosen by any request; refuse it rather
       than hand out an unconnected socket. */
    if (transport == 1) {
        errnum = 5;
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (connect_with_timeout(fd, host, port, CONNECT_WAIT_SECONDS) != 0) {
        if (fd >= 0)
            close(fd);
        errnum = 5;
        return -1;
    }
    return fd;
}

void close_connection(int fd)
{
    if (fd >= 0)
        close(fd);
}

/* 0 sent, 1 peer closed, -1 failure with errnum 8 (error) or 65 (time-out). */
int send_all(int fd, const void *bytes, size_t count, int wait_seconds)
{
    const char *p = bytes;
    size_t done = 0;
    while (done < count) {
        /* MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
           would by default end the whole process using the library. */
        ssize_t n = send(fd, p + done, count - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += (size_t)n;
            continue;
        }
        if (n == 0)
            return 1;
        if (!would_block(errno)) {
            errnum = 8;
            return -1;
        }
        /* The limit applies to each wait, not to the whole send: with 1 second, a peer that takes
           some bytes every 900 ms does not time out. */
        int ready = wait_socket(fd, POLLOUT, wait_seconds);
        if (ready < 0) {
            errnum = 8;
            return -1;
        }
        if (ready == 0) {
            errnum = 65;
            return -1;
        }
    }
    return 0;
}

/* The limit, or the shorter one a test sets in the environment variable;
   it never grows past the normal limit. */
long long shortened_limit_ms(const char *variable, long long limit)
{
    const char *setting = getenv(variable);
    if (setting && *setting) {
        char *end = NULL;
        long long value = strtoll(setting, &end, 10);
        /* The whole setting must be a positive number below the limit: "500" shortens 350350 to
           500, while "500ms", "0" and "400000" change nothing. */
        if (*end == '\0' && value > 0 && value < limit)
            limit = value;
    }
    return limit;
}

/* Milliseconds a whole reply may take; tests shorten it through
   QUVEXA_SVC_REPLY_LIMIT_MS. */
static long long reply_limit_ms(void)
{
    return shortened_limit_ms("QUVEXA_SVC_REPLY_LIMIT_MS",
                              (long long)RECV_WAIT_SECONDS * 1000 + RECV_WAIT_SECONDS);
}

/* 0 once exactly count bytes arrived, -1 on close, error or when the
   deadline (monotonic milliseconds) passes. */
int recv_all(int fd, void *buffer, size_t count, long long deadline)
{
    char *p = buffer;
    size_t done = 0;
    while (done < count) {
        ssize_t n = recv(fd, p + done, count - done, 0);
        if (n > 0) {
            done += (size_t)n;
            continue;
        }
        if (n == 0 || !would_block(errno))
            return -1;
        long long left = deadline - now_ms();
        if (left <= 0)
            return -1;
        struct pollfd pfd = { fd, POLLIN, 0 };
        /* A time-out here does not return by itself: the loop tries recv() once more and then
           fails on the used-up deadline. */
        int rc = poll(&pfd, 1, left > INT_MAX ? INT_MAX : (int)left);
        if (rc < 0 && errno != EINTR)
            return -1;
    }
    return 0;
}

Packet *read_packet(int fd)
{
    /* One deadline for the whole reply: a peer dripping bytes cannot hold
       the caller longer than the limit. */
    long long deadline = now_ms() + reply_limit_ms();
    unsigned char raw[PACKET_HEADER_SIZE];
    /* Set in advance for the plain returns below: a short read, no memory and an unacceptable
       length all report 11. */
    errnum = 11;
    if (recv_all(fd, raw, sizeof raw, deadline) != 0)
        return NULL;
    Packet *packet = new_packet();
    if (!packet)
        return NULL;
    decode_header(raw, &packet->header);
    /* Whatever does not start with the magic is not a reply of the service. */
    if (packet->header.magic != PACKET_MAGIC) {
        free_packet(packet);
        errnum = 14;
        return NULL;
    }
    int32_t length = packet->header.body_length;
    /* Either field can say that there is no body; body then stays NULL, which callers must expect. */
    if (length == 0 || packet->header.has_body == 0)
        return packet;
    /* Tested while still signed: a negative length cast to size_t would ask for a huge allocation. */
    if (length < 0 || length > MAX_BODY_LENGTH) {
        free_packet(packet);
        return NULL;
    }
    packet->body = malloc((size_t)length + 1);
    if (!packet->body || recv_all(fd, packet->body, (size_t)length, deadline) != 0) {
        free_packet(packet);
        return NULL;
    }
    packet->body[length] = '\0';
    return packet;
}

/* Frames header and body into one buffer and sends it; the body text is
   released once copied. */
static int frame_and_send(int fd, Packet *request, int wait_seconds)
{
    size_t length = request->header.has_body && request->header.body_length > 0
        ? (size_t)request->header.body_length : 0;
    unsigned char *buffer = malloc(PACKET_HEADER_SIZE + length);
    if (!buffer) {
        errnum = 4;
        return -1;
    }
    encode_header(&request->header, buffer);
    if (length && request->body)
        memcpy(buffer + PACKET_HEADER_SIZE, request->body, length);
    else
        length = 0;
    free(request->body);
    /* Clearing the pointer keeps free_packet() from freeing the text again, and means a request
       can be sent with its body only once. */
    request->body = NULL;
    int rc = send_all(fd, buffer, PACKET_HEADER_SIZE + length, wait_seconds);
    free(buffer);
    return rc;
}

/* Replaces the more exact code left by frame_and_send() (4, 8 or 65) with 13. The caller must have
   filled in the whole header, magic included. */
int send_packet(int fd, Packet *request)
{
    if (frame_and_send(fd, request, ACCOUNT_SEND_WAIT_SECONDS) < 0) {
        errnum = 13;
        return -1;
    }
    return 0;
}

/* Success code and status table of each command's reply check. */
static int reply_code(int command, int32_t status)
{
    /* Indexed by command, then status: a login (2) answered with status 1 gives 21, and with
       status 9 it takes 25 from the other table. send_command() keeps command within 1 to 10 and
       refuses the audio command, so row 6 is not reached. */
    static const int codes[11][5] = {
        { 0, 0, 0, 0, 0 },
        { 42, 43, 44, 45, 45 },
        { 20, 21, 22, 23, 24 },
        { 38, 39, 40, 41, 41 },
        { 26, 27, 28, 29, 29 },
        { 30, 31, 32, 33, 33 },
        { 0, 0, 0, 0, 0 },
        { 46, 47, 48, 49, 49 },
        { 34, 35, 36, 37, 37 },
        { 50, 51, 52, 53, 53 },
        { 54, 55, 56, 57, 57 },
    };
    static const int other[11] = { 0, 45, 25, 41, 29, 33, 0, 49, 37, 53, 57 };
    if (status >= 0 && status <= 4)
        return codes[command][status];
    return other[command];
}

static Packet *check_reply(int fd, int command)
{
    Packet *reply = read_packet(fd);
    if (!reply)
        return NULL;
    /* A reply carries its request's command plus 100, so login (2) expects 102. */
    if (reply->header.command != (uint32_t)(100 + command)) {
        free_packet(reply);
        errnum = 14;
        return NULL;
    }
    /* Set before the status test, so success leaves a code too, 20 for login. */
    errnum = reply_code(command, reply->header.status);
    if (reply->header.status != 0) {
        free_packet(reply);
        return NULL;
    }
    return reply;
}

/* The caller keeps the request struct and frees it. body_length must be set already; the other
   header fields are filled in here. */
Packet *send_command(int fd, int command, Packet *request)
{
    if (command < 1 || command > 10 || command == CMD_AUDIO) {
        errnum = 6;
        return NULL;
    }
    request->header.magic = PACKET_MAGIC;
    request->header.version = PACKET_VERSION;
    request->header.has_body = 1;
    request->header.command = (uint32_t)command;
    request->header.status = 0;
    if (frame_and_send(fd, request, ACCOUNT_SEND_WAIT_SECONDS) < 0)
        return NULL;
    return check_reply(fd, command);
}
