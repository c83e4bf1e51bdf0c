/* Service contexts, the request frame and the account requests. */
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "svcinternal.h"

/* Each account call checks its arguments, claims the context with begin(), turns its members into
   a JSON body and passes that to run_request(), which opens a connection, exchanges one request
   for one reply and closes it again. The request and then its checked reply share ctx->slot, so
   subtitle_end() must wait until a returned body is no longer needed. Requests return 0 or -1 and
   errnum holds the reason; a successful account reply leaves a non-zero code there too, so test
   the return value. */
__thread int errnum = 0;

void param_error(void)
{
    fputs("param error\n", stdout);
    fflush(stdout);
}

/* A refused call must not leave an older success code behind. */
static int refuse(int code)
{
    errnum = code;
    return -1;
}

static int refuse_param(void)
{
    param_error();
    return refuse(3);
}

/* Opens no connection; that waits until run_request(). The host is copied, so the caller may
   release its own string. NULL comes with errnum 3 for a missing host or port 0, and with 4 when
   memory runs out. */
ServiceContext *subtitle_start(const char *host, int port)
{
    if (!host || port == 0) {
        param_error();
        errnum = 3;
        return NULL;
    }
    ServiceContext *ctx = calloc(1, sizeof *ctx);
    if (!ctx) {
        errnum = 4;
        return NULL;
    }
    ctx->host = strdup(host);
    if (!ctx->host) {
        free(ctx);
        errnum = 4;
        return NULL;
    }
    ctx->port = port;
    ctx->transport = 0;
    return ctx;
}

void subtitle_end(ServiceContext *ctx)
{
    if (!ctx)
        return;
    free_packet(ctx->slot);
    free_audio_task(ctx->audio_task);
    free_packet(ctx->final_audio_reply);
    free(ctx->host);
    free(ctx);
}

/* For the account commands the request in slot is freed whether or not the exchange works.
   Afterwards slot holds the reply or NULL, so subtitle_end() cannot free the request again. */
int run_request(ServiceContext *ctx)
{
    if (!ctx) {
        errnum = 3;
        return -1;
    }
    int fd = open_connection(ctx->host, ctx->port, ctx->transport);
    if (fd < 0) {
        /* the request never went out */
        free_packet(ctx->slot);
        ctx->slot = NULL;
        return -1;
    }
    int rc = 0;
    switch (ctx->command) {
    case CMD_REGIST: case CMD_LOGIN: case CMD_RECHARGE: case CMD_UPDATE: case CMD_SESSION:
    case CMD_QUERY: case CMD_LOGOUT: case CMD_COSTLOG: case CMD_BALANCE: {
        Packet *request = ctx->slot;
        ctx->slot = send_command(fd, ctx->command, request);
        free_packet(request);
        rc = ctx->slot ? 0 : -1;
        break;
    }
    case CMD_AUDIO:
        ctx->final_audio_reply = upload_audio(fd, ctx->audio_task);
        rc = ctx->final_audio_reply ? 0 : -1;
        break;
    default:
        free_packet(ctx->slot);
        ctx->slot = NULL;
        errnum = 19;
        rc = -1;
        break;
    }
    close_connection(fd);
    return rc;
}

/* Sets the context up for one request; a context carries only one. */
static int begin(ServiceContext *ctx, int command)
{
    /* command is not reset after a failure, so a context whose request failed is used up as well:
       a retry on it gets errnum 6 and needs a new context. */
    if (ctx->command != 0)
        return refuse(6);
    ctx->command = command;
    return 0;
}

/* Prints the object as the request body, sends it and leaves the checked
   reply in the context's slot. */
static int send_object(ServiceContext *ctx, JsonItem *object)
{
    /* The object belongs to this function from here on and is deleted even when printing fails, so
       callers must not touch it afterwards. */
    char *text = json_print(object, 0, 1);
    json_delete(object);
    if (!text)
        return refuse(4);
    Packet *request = new_packet();
    if (!request) {
        free(text);
        return refuse(4);
    }
    request->body = text;
    request->header.has_body = 1;
    request->header.body_length = (int32_t)strlen(text);
    ctx->slot = request;
    return run_request(ctx);
}

/* One member of a request's JSON object. text decides the kind, so a string that is NULL would go
   out as a number. */
typedef struct Member {
    const char *key;
    const char *text; /* string member when set */
    int number;       /* otherwise a number member */
} Member;

static int send_members(ServiceContext *ctx, const Member *members, int count)
{
    JsonItem *object = json_create_object();
    if (!object)
        return refuse(4);
    for (int i = 0; i < count; i++) {
        int rc = members[i].text ? json_add_string(object, members[i].key, members[i].text)
                                 : json_add_int(object, members[i].key, members[i].number);
        if (rc != 0) {
            json_delete(object);
            return refuse(4);
        }
    }
    return send_object(ctx, object);
}

int subtitle_regist(ServiceContext *ctx, const char *user, const char *password,
                    const char *email)
{
    if (!ctx || !user || !password || !email)
        return refuse_param();
    if (begin(ctx, CMD_REGIST) != 0)
        return -1;
    /* 32 hex digits and the NUL. The array may live on the stack because send_members() has the
       body printed and sent before it returns. */
    char digest[33];
    md5_string_hex(password, digest);
    Member members[] = { { "username", user, 0 }, { "password", digest, 0 },
                         { "E-mail", email, 0 } };
    return send_members(ctx, members, 3);
}

/* On success *session is a copy the caller must free. A return of 0 can still come with NULL
   there, when the reply has no body or no session string, so check both. */
int subtitle_login(ServiceContext *ctx, const char *user, const char *password, char **session)
{
    if (!ctx || !user || !password || !session)
        return refuse_param();
    *session = NULL;
    if (begin(ctx, CMD_LOGIN) != 0)
        return -1;
    char digest[33];
    md5_string_hex(password, digest);
    Member members[] = { { "username", user, 0 }, { "password", digest, 0 } };
    if (send_members(ctx, members, 2) != 0)
        return -1;
    if (ctx->slot->body) {
        JsonItem *root = json_parse(ctx->slot->body);
        const char *token = json_string_value(json_get_object_item(root, "session"));
        if (token)
            *session = strdup(token);
        json_delete(root);
    }
    return 0;
}

int subtitle_update(ServiceContext *ctx, const char *user, const char *old_password,
                    const char *new_password)
{
    if (!ctx || !user || !old_password || !new_password)
        return refuse_param();
    if (begin(ctx, CMD_UPDATE) != 0)
        return -1;
    char old_digest[33], new_digest[33];
    md5_string_hex(old_password, old_digest);
    md5_string_hex(new_password, new_digest);
    Member members[] = { { "username", user, 0 }, { "password", old_digest, 0 },
                         { "new_password", new_digest, 0 } };
    return send_members(ctx, members, 3);
}

static int session_only(ServiceContext *ctx, int command, const char *session)
{
    if (!ctx || !session)
        return refuse_param();
    if (begin(ctx, command) != 0)
        return -1;
    Member members[] = { { "session", session, 0 } };
    return send_members(ctx, members, 1);
}

int subtitle_session(ServiceContext *ctx, const char *session)
{
    return session_only(ctx, CMD_SESSION, session);
}

int subtitle_logout(ServiceContext *ctx, const char *session)
{
    return session_only(ctx, CMD_LOGOUT, session);
}

/* Leading decimal integer as atoi reads it, with the duration (amount x 3600
   / 25) computed in 64 bits; -1 when it does not fit the 32-bit number sent. */
static int recharge_duration(const char *amount, int *duration)
{
    const char *p = amount;
    while (isspace((unsigned char)*p))
        p++;
    int negative = 0;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        /* Stopping above 1000000000 keeps value * 10 and the later value * 3600 well inside 64
           bits, however many digits follow. */
        if (value > 1000000000LL)
            return -1;
    }
    if (negative)
        value = -value;
    /* Multiplying first keeps the result exact: 7 gives 25200 / 25 = 1008, while 7 / 25 alone
       would be 0. The largest amount that fits is 14913080, giving 2147483520; 14913081 is
       refused. Text without digits gives 0. */
    long long seconds = value * 3600 / 25;
    if (seconds > INT_MAX || seconds < INT_MIN)
        return -1;
    *duration = (int)seconds;
    return 0;
}

int subtitle_recharge(ServiceContext *ctx, const char *session, const char *amount)
{
    if (!ctx || !session || !amount)
        return refuse_param();
    int duration = 0;
    /* Checked before begin(), so a refused amount leaves the context free for another try. 39 is
       also the code for a recharge reply of status 1. */
    if (recharge_duration(amount, &duration) != 0)
        return refuse(39);
    if (begin(ctx, CMD_RECHARGE) != 0)
        return -1;
    /* money is the caller's text unchanged, duration the number worked out from it: "100" goes out
       with 14400. */
    Member members[] = { { "session", session, 0 }, { "money", amount, 0 },
                         { "duration", NULL, duration } };
    return send_members(ctx, members, 3);
}

/* *body points into the reply kept in slot: the context owns it, it lasts until subtitle_end(),
   and the caller must not free it. It is NULL when the reply has no body. */
static int body_request(ServiceContext *ctx, int command, const Member *members, int count,
                        char **body)
{
    if (begin(ctx, command) != 0)
        return -1;
    if (send_members(ctx, members, count) != 0)
        return -1;
    *body = ctx->slot->body;
    return 0;
}

int subtitle_query(ServiceContext *ctx, const char *session, int start, int end, char **body)
{
    if (!ctx || !session || !body)
        return refuse_param();
    *body = NULL;
    Member members[] = { { "session", session, 0 }, { "start", NULL, start },
                         { "end", NULL, end } };
    return body_request(ctx, CMD_QUERY, members, 3, body);
}

int subtitle_costlog(ServiceContext *ctx, const char *session, int start, int end, char **body)
{
    if (!ctx || !session || !body)
        return refuse_param();
    *body = NULL;
    Member members[] = { { "session", session, 0 }, { "start", NULL, start },
                         { "end", NULL, end } };
    return body_request(ctx, CMD_COSTLOG, members, 3, body);
}

int subtitle_balance(ServiceContext *ctx, const char *session, char **body)
{
    if (!ctx || !session || !body)
        return refuse_param();
    *body = NULL;
    Member members[] = { { "session", session, 0 } };
    return body_request(ctx, CMD_BALANCE, members, 1, body);
}
