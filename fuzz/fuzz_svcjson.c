/* The library's JSON parser: parse, print again, look a member up. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "svcinternal.h"

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char *text = malloc(size + 1);
    if (!text)
        return 0;
    memcpy(text, data, size);
    text[size] = '\0';
    JsonItem *root = json_parse(text);
    if (root) {
        json_string_value(json_get_object_item(root, "session"));
        free(json_print(root, 0, 1));
        free(json_print(root, 0, 0));
        json_delete(root);
    }
    free(text);
    return 0;
}
