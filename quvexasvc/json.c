/* Small JSON tree: parser, printer and builders. The printed form is what the
   service reads, so its layout must not change. */
#include <ctype.h>
#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "svcinternal.h"

/* Parses JSON text into a tree of JsonItem nodes, builds such trees by hand, looks up members and
   prints a tree back to text. Containers hold their members as a linked sibling list under child,
   and parser, printer and lookup all walk that list. The parser links each node into the tree
   before filling it, so json_parse can free a half-built tree with one json_delete on the root.
   The printer collects its output in a growing Buffer whose failure flag is checked once, at the
   end. */
enum { JSON_FALSE, JSON_TRUE, JSON_NULL, JSON_NUMBER, JSON_STRING, JSON_ARRAY, JSON_OBJECT };
/* Sits above the low byte that holds the kind, which is why readers mask type with 0xFF. */
#define JSON_IS_REFERENCE 0x100u
/* Bounds the recursion of the parser, so deeply nested input fails instead of exhausting the
   stack. */
#define JSON_MAX_DEPTH 256

struct JsonItem {
    unsigned type;
    char *value_text;
    /* The number clamped to int; for true it is 1. */
    int value_int;
    double value_number;
    /* Owned by the item and set for object members; array elements have none. */
    char *key;
    JsonItem *child;
    JsonItem *next;
    JsonItem *prev;
};

/* Zeroed memory matters: links and texts start as NULL, so an item can be deleted at any stage of
   its filling. */
static JsonItem *new_item(void)
{
    return calloc(1, sizeof(JsonItem));
}

/* Frees the item and every sibling after it, recursing only into children. Call it on a root or a
   detached item; on a linked one it would also take the following siblings and leave the list
   pointing at freed memory. */
void json_delete(JsonItem *item)
{
    while (item) {
        JsonItem *next = item->next;
        /* A reference does not own its children or text, so only its key and the node itself are
           freed. */
        if (!(item->type & JSON_IS_REFERENCE)) {
            json_delete(item->child);
            free(item->value_text);
        }
        free(item->key);
        free(item);
        item = next;
    }
}

/* Truncation toward zero that stays defined for values outside int. */
static int clamp_to_int(double value)
{
    if (value != value)
        return 0;
    if (value >= (double)INT_MAX)
        return INT_MAX;
    if (value <= (double)INT_MIN)
        return INT_MIN;
    return (int)value;
}

/* ---- parser ---- */

static const char *skip(const char *p)
{
    /* Every byte from 1 to 32 counts as blank. NULL passes through, so callers can wrap a parse
       call in skip and test for failure once. */
    while (p && *p && (unsigned char)*p <= 32)
        p++;
    return p;
}

static const char *parse_value(JsonItem *item, const char *p, int depth);

/* Gathers all digits into n as if there were no point, counts the decimals in scale and applies
   both exponents together. For "-12.5e1", n is 125, scale -1 and subscale 1, giving -125 * 10^0 =
   -125. */
static const char *parse_number(JsonItem *item, const char *p)
{
    double n = 0, sign = 1;
    int scale = 0, subscale = 0, subsign = 1;
    if (*p == '-') {
        sign = -1;
        p++;
    }
    if (*p == '0')
        p++;
    if (*p >= '1' && *p <= '9') {
        do
            n = n * 10.0 + (*p++ - '0');
        while (*p >= '0' && *p <= '9');
    }
    /* The point is consumed only when a digit follows; otherwise it stays for the caller. */
    if (*p == '.' && p[1] >= '0' && p[1] <= '9') {
        p++;
        do {
            n = n * 10.0 + (*p++ - '0');
            /* The limits here and on subscale keep very long digit runs from overflowing the int
               counters. */
            if (scale > -1000000)
                scale--;
        } while (*p >= '0' && *p <= '9');
    }
    if (*p == 'e' || *p == 'E') {
        p++;
        if (*p == '+') {
            p++;
        } else if (*p == '-') {
            subsign = -1;
            p++;
        }
        while (*p >= '0' && *p <= '9') {
            if (subscale < 1000000)
                subscale = subscale * 10 + (*p - '0');
            p++;
        }
    }
    n = sign * n * pow(10.0, (double)scale + (double)subscale * subsign);
    item->value_number = n;
    item->value_int = clamp_to_int(n);
    item->type = JSON_NUMBER;
    return p;
}

/* Reads four hex digits from [p, end). A non-hex digit, or fewer than four
   before end, gives the value 0 (the escape then writes nothing). *used
   receives how many bytes the escape spans: four, or what is left. */
static unsigned parse_hex4(const char *p, const char *end, int *used)
{
    unsigned v = 0;
    int valid = end - p >= 4;
    *used = valid ? 4 : (int)(end - p);
    for (int i = 0; valid && i < 4; i++) {
        char c = p[i];
        v <<= 4;
        if (c >= '0' && c <= '9')
            v += (unsigned)(c - '0');
        else if (c >= 'A' && c <= 'F')
            v += (unsigned)(10 + c - 'A');
        else if (c >= 'a' && c <= 'f')
            v += (unsigned)(10 + c - 'a');
        else
            valid = 0;
    }
    return valid ? v : 0;
}

/* Picks one to four bytes by the size of the code and returns the new write position. 0xE9 becomes
   C3 A9: 0xC0 | 3, then 0x80 | 0x29. */
static char *write_utf8(char *out, unsigned code)
{
    if (code < 0x80) {
        *out++ = (char)code;
    } else if (code < 0x800) {
        *out++ = (char)(0xC0 | (code >> 6));
        *out++ = (char)(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = (char)(0xE0 | (code >> 12));
        *out++ = (char)(0x80 | ((code >> 6) & 0x3F));
        *out++ = (char)(0x80 | (code & 0x3F));
    } else {
        *out++ = (char)(0xF0 | (code >> 18));
        *out++ = (char)(0x80 | ((code >> 12) & 0x3F));
        *out++ = (char)(0x80 | ((code >> 6) & 0x3F));
        *out++ = (char)(0x80 | (code & 0x3F));
    }
    return out;
}

/* Handles the text after "\u" up to end (the string's closing quote) and
   returns the position after what it consumed. A broken or short escape
   writes nothing and never reaches past end. The output never exceeds the
   input: six input bytes give at most three output bytes, twelve at most four. */
static const char *parse_unicode_escape(const char *p, const char *end, char **out)
{
    int used;
    unsigned code = parse_hex4(p, end, &used);
    p += used;
    if (code == 0 || (code >= 0xDC00 && code <= 0xDFFF))
        return p;
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
            return p;
        unsigned low = parse_hex4(p + 2, end, &used);
        p += 2 + used;
        if (low < 0xDC00 || low > 0xDFFF)
            return p;
        code = 0x10000 + (((code & 0x3FF) << 10) | (low & 0x3FF));
    }
    *out = write_utf8(*out, code);
    return p;
}

/* Expects p on the opening quote. The first pass finds the closing quote, which bounds the
   allocation, and the second decodes into it. */
static const char *parse_string(JsonItem *item, const char *p)
{
    p++; /* opening quote */
    const char *end = p;
    while (*end && *end != '"') {
        /* Steps over the escaped byte so that \" does not end the string; the end[1] test keeps a
           final backslash from jumping past the NUL. */
        if (*end == '\\' && end[1])
            end++;
        end++;
    }
    /* Escapes never grow: each output byte comes from at least one input byte.
       Decoding stops at end, so no escape can reach past the buffer. */
    char *text = malloc((size_t)(end - p) + 1);
    if (!text)
        return NULL;
    char *out = text;
    while (p < end) {
        if (*p != '\\') {
            *out++ = *p++;
            continue;
        }
        p++;
        if (p >= end)
            break;
        switch (*p) {
        case 'b': *out++ = '\b'; p++; break;
        case 'f': *out++ = '\f'; p++; break;
        case 'n': *out++ = '\n'; p++; break;
        case 'r': *out++ = '\r'; p++; break;
        case 't': *out++ = '\t'; p++; break;
        case 'u': p = parse_unicode_escape(p + 1, end, &out); break;
        default: *out++ = *p++; break;
        }
    }
    *out = '\0';
    p = end;
    if (*p == '"')
        p++;
    item->value_text = text;
    item->type = JSON_STRING;
    return p;
}

/* A new item linked after last, or as the first child of parent. */
static JsonItem *append_child(JsonItem *parent, JsonItem *last)
{
    JsonItem *child = new_item();
    if (!child)
        return NULL;
    if (last) {
        last->next = child;
        child->prev = last;
    } else {
        /* The first child's prev stays NULL; it does not point to the tail. */
        parent->child = child;
    }
    return child;
}

/* Expects p on the bracket and returns the position after the closing one. Blanks around elements
   are skipped, but a comma must be followed by a value, so "[1,]" fails. */
static const char *parse_array(JsonItem *item, const char *p, int depth)
{
    item->type = JSON_ARRAY;
    p = skip(p + 1);
    if (*p == ']')
        return p + 1;
    JsonItem *last = NULL;
    for (;;) {
        JsonItem *child = append_child(item, last);
        if (!child)
            return NULL;
        last = child;
        /* A failed parse_value gives NULL, which skip hands on to the test below. */
        p = skip(parse_value(child, skip(p), depth + 1));
        if (!p)
            return NULL;
        if (*p != ',')
            break;
        p++;
    }
    return *p == ']' ? p + 1 : NULL;
}

static const char *parse_object(JsonItem *item, const char *p, int depth)
{
    item->type = JSON_OBJECT;
    p = skip(p + 1);
    if (*p == '}')
        return p + 1;
    JsonItem *last = NULL;
    for (;;) {
        JsonItem *child = append_child(item, last);
        if (!child)
            return NULL;
        last = child;
        p = skip(p);
        if (*p != '"')
            return NULL;
        p = skip(parse_string(child, p));
        if (!p)
            return NULL;
        /* parse_string stores into value_text, so the key is moved out before the value is parsed;
           a string value would otherwise overwrite the only pointer to it. */
        child->key = child->value_text;
        child->value_text = NULL;
        if (*p != ':')
            return NULL;
        p = skip(parse_value(child, skip(p + 1), depth + 1));
        if (!p)
            return NULL;
        if (*p != ',')
            break;
        p++;
    }
    return *p == '}' ? p + 1 : NULL;
}

static const char *parse_value(JsonItem *item, const char *p, int depth)
{
    /* The root has depth 0, so values down to depth 256 are accepted and one at 257 fails the
       whole parse. */
    if (!p || depth > JSON_MAX_DEPTH)
        return NULL;
    /* Literals match by prefix; whatever follows is left for the container to reject. */
    if (!strncmp(p, "null", 4)) {
        item->type = JSON_NULL;
        return p + 4;
    }
    if (!strncmp(p, "false", 5)) {
        item->type = JSON_FALSE;
        return p + 5;
    }
    if (!strncmp(p, "true", 4)) {
        item->type = JSON_TRUE;
        item->value_int = 1;
        return p + 4;
    }
    if (*p == '"')
        return parse_string(item, p);
    if (*p == '-' || (*p >= '0' && *p <= '9'))
        return parse_number(item, p);
    if (*p == '[')
        return parse_array(item, p, depth);
    if (*p == '{')
        return parse_object(item, p, depth);
    return NULL;
}

/* Returns a tree the caller releases with json_delete, or NULL. Parsing stops after the first
   value, and text behind it is not examined. */
JsonItem *json_parse(const char *text)
{
    if (!text)
        return NULL;
    JsonItem *root = new_item();
    if (!root)
        return NULL;
    if (!parse_value(root, skip(text), 0)) {
        json_delete(root);
        return NULL;
    }
    return root;
}

/* ---- printer ---- */

typedef struct Buffer {
    char *data;
    /* Excludes the terminating NUL, while capacity has to cover it. */
    size_t length;
    size_t capacity;
    /* Once set, later appends do nothing, so the print functions need no error checks of their
       own. */
    int failed;
} Buffer;

static void append(Buffer *b, const char *text, size_t count)
{
    if (b->failed)
        return;
    /* The extra byte is for the NUL. Capacity doubles until the text fits: length 60 plus 10 bytes
       needs 71 and grows 64 to 128. */
    if (b->length + count + 1 > b->capacity) {
        size_t capacity = b->capacity ? b->capacity : 64;
        while (capacity < b->length + count + 1)
            capacity *= 2;
        /* On failure the old block remains in b->data, and json_print frees it. */
        char *data = realloc(b->data, capacity);
        if (!data) {
            b->failed = 1;
            return;
        }
        b->data = data;
        b->capacity = capacity;
    }
    memcpy(b->data + b->length, text, count);
    b->length += count;
    b->data[b->length] = '\0';
}

static void append_text(Buffer *b, const char *text)
{
    append(b, text, strlen(text));
}

static void append_tabs(Buffer *b, int count)
{
    for (int i = 0; i < count; i++)
        append(b, "\t", 1);
}

/* Chooses the shortest fitting style: 3 prints as "3", 1e10 lies outside int and prints as
   "10000000000", 0.5 gives "0.500000" and 1e-7 gives "1.000000e-07". Fractions keep six decimals,
   so a value may not read back exactly. */
static void print_number(Buffer *b, const JsonItem *item)
{
    char text[128];
    double d = item->value_number;
    if (fabs((double)item->value_int - d) <= DBL_EPSILON && d <= INT_MAX && d >= INT_MIN)
        snprintf(text, sizeof text, "%d", item->value_int);
    else if (fabs(floor(d) - d) <= DBL_EPSILON && fabs(d) < 1.0e60)
        snprintf(text, sizeof text, "%.0f", d);
    else if (fabs(d) < 1.0e-6 || fabs(d) > 1.0e9)
        snprintf(text, sizeof text, "%e", d);
    else
        snprintf(text, sizeof text, "%f", d);
    append_text(b, text);
}

static void print_string(Buffer *b, const char *text)
{
    append(b, "\"", 1);
    /* NULL prints as an empty string. Bytes from 0x20 up that need no escape, UTF-8 included, are
       copied unchanged. */
    for (const unsigned char *p = (const unsigned char *)(text ? text : ""); *p; p++) {
        char escape[8];
        switch (*p) {
        case '"': append(b, "\\\"", 2); break;
        case '\\': append(b, "\\\\", 2); break;
        case '\b': append(b, "\\b", 2); break;
        case '\f': append(b, "\\f", 2); break;
        case '\n': append(b, "\\n", 2); break;
        case '\r': append(b, "\\r", 2); break;
        case '\t': append(b, "\\t", 2); break;
        default:
            if (*p < 0x20) {
                snprintf(escape, sizeof escape, "\\u%04x", *p);
                append_text(b, escape);
            } else {
                append(b, (const char *)p, 1);
            }
        }
    }
    append(b, "\"", 1);
}

static void print_value(Buffer *b, const JsonItem *item, int depth, int formatted);

/* Formatted arrays stay on one line, with ", " between elements; depth only serves objects nested
   inside. */
static void print_array(Buffer *b, const JsonItem *item, int depth, int formatted)
{
    if (!item->child) {
        append(b, "[]", 2);
        return;
    }
    append(b, "[", 1);
    for (const JsonItem *child = item->child; child; child = child->next) {
        print_value(b, child, depth + 1, formatted);
        if (child->next)
            append(b, formatted ? ", " : ",", formatted ? 2 : 1);
    }
    append(b, "]", 1);
}

/* Formatted output puts each member on its own line, one tab deeper than the braces, with a tab
   after the colon. An empty object still gets a line break between its braces. */
static void print_object(Buffer *b, const JsonItem *item, int depth, int formatted)
{
    append(b, "{", 1);
    if (formatted)
        append(b, "\n", 1);
    for (const JsonItem *child = item->child; child; child = child->next) {
        if (formatted)
            append_tabs(b, depth + 1);
        print_string(b, child->key);
        append(b, ":", 1);
        if (formatted)
            append(b, "\t", 1);
        print_value(b, child, depth + 1, formatted);
        if (child->next)
            append(b, ",", 1);
        if (formatted)
            append(b, "\n", 1);
    }
    if (formatted)
        append_tabs(b, depth);
    append(b, "}", 1);
}

static void print_value(Buffer *b, const JsonItem *item, int depth, int formatted)
{
    switch (item->type & 0xFF) {
    case JSON_FALSE: append_text(b, "false"); break;
    case JSON_TRUE: append_text(b, "true"); break;
    case JSON_NULL: append_text(b, "null"); break;
    case JSON_NUMBER: print_number(b, item); break;
    case JSON_STRING: print_string(b, item->value_text); break;
    case JSON_ARRAY: print_array(b, item, depth, formatted); break;
    case JSON_OBJECT: print_object(b, item, depth, formatted); break;
    default: break;
    }
}

/* The caller frees the returned text. depth is the starting tab level for formatted objects; it
   indents members and the closing brace, not the opening one. */
char *json_print(const JsonItem *item, int depth, int formatted)
{
    if (!item)
        return NULL;
    Buffer b = { NULL, 0, 0, 0 };
    print_value(&b, item, depth, formatted);
    /* No data without a failure means that nothing was printed, as for an unknown type. */
    if (b.failed || !b.data) {
        free(b.data);
        return NULL;
    }
    return b.data;
}

/* ---- builders and lookup ---- */

JsonItem *json_create_object(void)
{
    JsonItem *item = new_item();
    if (item)
        item->type = JSON_OBJECT;
    return item;
}

/* Copies the text, so the caller keeps its own; NULL is stored as an empty string. */
JsonItem *json_create_string(const char *text)
{
    JsonItem *item = new_item();
    if (!item)
        return NULL;
    item->type = JSON_STRING;
    item->value_text = strdup(text ? text : "");
    if (!item->value_text) {
        free(item);
        return NULL;
    }
    return item;
}

JsonItem *json_create_number(double value)
{
    JsonItem *item = new_item();
    if (!item)
        return NULL;
    item->type = JSON_NUMBER;
    item->value_number = value;
    item->value_int = clamp_to_int(value);
    return item;
}

/* Appends at the tail, so members print in the order they were added. The object then owns the
   item; if the key cannot be copied, the item is deleted and -1 returned. Existing keys are not
   looked for, so duplicates can occur. */
static int add_item(JsonItem *object, const char *key, JsonItem *item)
{
    if (!object || !item)
        return 0;
    char *copy = strdup(key);
    if (!copy) {
        json_delete(item);
        return -1;
    }
    /* An item that already had a key gets the new one; the copy was made first in case key points
       to the old text. */
    free(item->key);
    item->key = copy;
    item->next = NULL;
    if (!object->child) {
        object->child = item;
        item->prev = NULL;
        return 0;
    }
    JsonItem *last = object->child;
    while (last->next)
        last = last->next;
    last->next = item;
    item->prev = last;
    return 0;
}

void json_add_item_to_object(JsonItem *object, const char *key, JsonItem *item)
{
    add_item(object, key, item);
}

/* Compares without regard to letter case. The loop stops at the shorter string, and the last test
   then accepts only equal lengths: "ab" against "abc" compares NUL with 'c' and fails. */
static int same_key(const char *a, const char *b)
{
    for (; *a && *b; a++, b++) {
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b))
            return 0;
    }
    return *a == *b;
}

/* Returns the first match, still owned by the tree; with duplicate keys the later ones are not
   reached. */
JsonItem *json_get_object_item(const JsonItem *object, const char *key)
{
    if (!object || !key)
        return NULL;
    for (JsonItem *child = object->child; child; child = child->next) {
        if (child->key && same_key(child->key, key))
            return child;
    }
    return NULL;
}

/* The text belongs to the item and dies with it; other kinds of item give NULL. */
const char *json_string_value(const JsonItem *item)
{
    return item && (item->type & 0xFF) == JSON_STRING ? item->value_text : NULL;
}

int json_add_string(JsonItem *object, const char *key, const char *text)
{
    JsonItem *item = json_create_string(text);
    return item ? add_item(object, key, item) : -1;
}

/* A double holds every 32-bit int exactly, so the value prints back unchanged as an integer. */
int json_add_int(JsonItem *object, const char *key, int value)
{
    JsonItem *item = json_create_number((double)value);
    return item ? add_item(object, key, item) : -1;
}
