/* Client library of the Quvexa recognition and account service. */
#ifndef QUVEXASVC_H
#define QUVEXASVC_H

#define QUVEXASVC_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque context of one request: subtitle_start, one request, subtitle_end. */
typedef struct ServiceContext ServiceContext;

/* Shared between caller and library during subtitle_audio. */
typedef struct ProgressRecord {
    const char *text; /* latest progress text, valid only inside the callback */
    void *user;       /* caller's own pointer, never touched by the library */
} ProgressRecord;

typedef void (*ProgressCallback)(ProgressRecord *record);

typedef struct AudioJobInfo {
    int seconds;               /* audio length in whole seconds */
    const char *type;          /* source description, NULL sends "unknown" */
    int size;                  /* size of the source media file in bytes */
    const char *source_finger; /* MD5 hex of the source media, NULL sends "unknown" */
    ProgressRecord *progress;  /* may be NULL */
    ProgressCallback callback; /* may be NULL */
} AudioJobInfo;

/* Status code of the calling thread's last request (one value per thread). */
QUVEXASVC_EXPORT extern __thread int errnum;

QUVEXASVC_EXPORT ServiceContext *subtitle_start(const char *host, int port);
QUVEXASVC_EXPORT void subtitle_end(ServiceContext *ctx);

QUVEXASVC_EXPORT int subtitle_regist(ServiceContext *ctx, const char *user,
                                     const char *password, const char *email);
/* *session receives a copy the caller frees with free(), or NULL. */
QUVEXASVC_EXPORT int subtitle_login(ServiceContext *ctx, const char *user,
                                    const char *password, char **session);
QUVEXASVC_EXPORT int subtitle_update(ServiceContext *ctx, const char *user,
                                     const char *old_password, const char *new_password);
QUVEXASVC_EXPORT int subtitle_session(ServiceContext *ctx, const char *session);
QUVEXASVC_EXPORT int subtitle_logout(ServiceContext *ctx, const char *session);
QUVEXASVC_EXPORT int subtitle_recharge(ServiceContext *ctx, const char *session,
                                       const char *amount);
/* Body pointers below belong to the context and die with subtitle_end. */
QUVEXASVC_EXPORT int subtitle_query(ServiceContext *ctx, const char *session,
                                    int start, int end, char **body);
QUVEXASVC_EXPORT int subtitle_costlog(ServiceContext *ctx, const char *session,
                                      int start, int end, char **body);
QUVEXASVC_EXPORT int subtitle_balance(ServiceContext *ctx, const char *session, char **body);
QUVEXASVC_EXPORT int subtitle_audio(ServiceContext *ctx, const char *user, const char *session,
                                    const char *audio_path, const char *script_path,
                                    const AudioJobInfo *info, char **result);

/* Static GBK text of a status code; unknown codes give the text of code 1. */
QUVEXASVC_EXPORT const char *subtitle_strerror(unsigned int code);

/* Writes the payment page address into buffer (4096 bytes); length or -1. */
QUVEXASVC_EXPORT int subtitle_alipay(const char *session, const char *user, char *buffer);

/* Host names used by subtitle_alipay: the web site (show_url) and the payment
   host. NULL keeps the current value. Without a call the environment variables
   QUVEXA_WEB_HOST and QUVEXA_PAY_HOST apply, else "localhost". 0 or -1 when a
   name is longer than 255 bytes. */
QUVEXASVC_EXPORT int subtitle_set_payment_hosts(const char *web_host, const char *pay_host);

/* MD5 of a file as 32 lower-case hex digits, freed by the caller; NULL on failure. */
QUVEXASVC_EXPORT char *file_finger(const char *path);

#ifdef __cplusplus
}
#endif

#endif
