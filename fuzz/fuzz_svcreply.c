/* The library's reply reader: one packet read from a socket that holds the
   input and is then closed, and the session taken from its body as a login
   does. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "svcinternal.h"

/* More than a socket buffer surely holds would block the write. */
#define MAX_INPUT (64 * 1024)

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MAX_INPUT)
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    size_t done = 0;
    while (done < size) {
        ssize_t n = send(fds[1], data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    close(fds[1]);
    Packet *reply = read_packet(fds[0]);
    close(fds[0]);
    if (reply && reply->body) {
        JsonItem *root = json_parse(reply->body);
        json_string_value(json_get_object_item(root, "session"));
        json_delete(root);
    }
    free_packet(reply);
    return 0;
}
