/* The input as what the service sends: one end of a socket pair that holds
   it and then ends (the other end can still take what the library sends). */
#ifndef REPLYSOCKET_H
#define REPLYSOCKET_H

#include <stddef.h>
#include <stdint.h>
#include <sys/socket.h>
#include <unistd.h>

/* More than a socket buffer surely holds would block the write. */
#define MAX_REPLY_INPUT (64 * 1024)

/* 0 with fds[0] to read from, fds[1] to close after; -1 when the input is
   too long or no pair could be made. */
static inline int reply_socket(const uint8_t *data, size_t size, int fds[2])
{
    if (size > MAX_REPLY_INPUT
        || socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return -1;
    size_t done = 0;
    while (done < size) {
        ssize_t n = send(fds[1], data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    shutdown(fds[1], SHUT_WR);
    return 0;
}

#endif
