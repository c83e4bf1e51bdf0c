/* The library's reply reader: one packet read from a socket that holds the
   input and is then closed, and the session taken from its body as a login
   does. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "replysocket.h"
#include "svcinternal.h"

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int fds[2];
    if (reply_socket(data, size, fds) != 0)
        return 0;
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
