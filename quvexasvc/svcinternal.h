/* Declarations shared by the library's source files; nothing here is exported. */
#ifndef SVCINTERNAL_H
#define SVCINTERNAL_H

#include <stdint.h>
#include <stdio.h>

#include "quvexasvc.h"

#define PACKET_MAGIC 7099u
#define PACKET_VERSION 1u
#define PACKET_HEADER_SIZE 24
/* Largest reply body accepted; anything longer fails as an unread reply
   (errnum 11) before any of it is stored. Real replies stay far below it (a
   ten-hour result is about 1 MB); it keeps a hostile login reply's JSON tree,
   about 40 bytes of memory per body byte, under 200 MB. */
#define MAX_BODY_LENGTH (4 * 1024 * 1024)

enum {
    CMD_REGIST = 1,
    CMD_LOGIN = 2,
    CMD_RECHARGE = 3,
    CMD_UPDATE = 4,
    CMD_SESSION = 5,
    CMD_AUDIO = 6,
    CMD_QUERY = 7,
    CMD_LOGOUT = 8,
    CMD_COSTLOG = 9,
    CMD_BALANCE = 10
};

/* Wait limits in milliseconds (seconds plus the same count of milliseconds). */
#define CONNECT_WAIT_SECONDS 10
#define ACCOUNT_SEND_WAIT_SECONDS 1
#define STREAM_SEND_WAIT_SECONDS 10
#define RECV_WAIT_SECONDS 350
/* A job whose progress has not advanced for this long has stalled. */
#define PROGRESS_STALL_SECONDS 900

typedef struct PacketHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t command;
    int32_t status;
    uint32_t has_body;
    int32_t body_length;
} PacketHeader;

typedef struct Packet {
    PacketHeader header;
    char *body; /* NUL-terminated when received; NULL when there is none */
} Packet;

/* transport.c */
void encode_header(const PacketHeader *header, unsigned char out[PACKET_HEADER_SIZE]);
void decode_header(const unsigned char in[PACKET_HEADER_SIZE], PacketHeader *header);
Packet *new_packet(void);
void free_packet(Packet *packet);
int open_connection(const char *host, int port, int transport);
void close_connection(int fd);
int wait_socket(int fd, short events, int seconds);
int send_all(int fd, const void *bytes, size_t count, int wait_seconds);
int recv_all(int fd, void *buffer, size_t count, long long deadline);
/* NULL with errnum 11 (not read) or 14 (not starting with the magic). */
Packet *read_packet(int fd);
long long now_ms(void);
long long shortened_limit_ms(const char *variable, long long limit);
int send_packet(int fd, Packet *request);
Packet *send_command(int fd, int command, Packet *request);

/* json.c */
typedef struct JsonItem JsonItem;
JsonItem *json_parse(const char *text);
char *json_print(const JsonItem *item, int depth, int formatted);
void json_delete(JsonItem *item);
JsonItem *json_create_object(void);
JsonItem *json_create_string(const char *text);
JsonItem *json_create_number(double value);
void json_add_item_to_object(JsonItem *object, const char *key, JsonItem *item);
JsonItem *json_get_object_item(const JsonItem *object, const char *key);
const char *json_string_value(const JsonItem *item);
/* Builders used by the request bodies; they report failure by returning -1. */
int json_add_string(JsonItem *object, const char *key, const char *text);
int json_add_int(JsonItem *object, const char *key, int value);

/* digest.c */
int md5_stream(FILE *file, unsigned char digest[16]);
void md5_file_hex(const char *path, char out[33]);
void md5_string_hex(const char *text, char out[33]);
int base64_encode(const unsigned char *bytes, size_t count, char *out, size_t out_size);
void reverse_string(char *text);

/* requests.c */
typedef struct AudioTask AudioTask;
typedef char *(*BodyBuilder)(AudioTask *task);

struct ServiceContext {
    char *host;
    int port;
    int transport;
    int command;
    Packet *slot;        /* request, then checked reply, of the context's command */
    AudioTask *audio_task;
    Packet *final_audio_reply;
};

void param_error(void);
int run_request(ServiceContext *ctx);

/* audio.c */
/* A job's task from subtitle_audio's arguments; NULL without memory. */
AudioTask *new_audio_task(const char *user, const char *session, const char *audio_path,
                          const char *script_path, const AudioJobInfo *info);
Packet *upload_audio(int fd, AudioTask *task);
void free_audio_task(AudioTask *task);

#endif
