/* Address of the payment web page. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "svcinternal.h"

/* Builds the payment page address from a session, a user and two configurable host names. The
   hosts live in static buffers shared by all threads, and hosts_lock guards both writing and
   reading them. subtitle_alipay takes private copies of the hosts, formats the query, encodes and
   reverses it, and appends it to the URL. */
#define HOST_CAPACITY 256
#define QUERY_CAPACITY 1024
/* Callers pass a buffer of this size. */
#define ADDRESS_CAPACITY 4096

static pthread_mutex_t hosts_lock = PTHREAD_MUTEX_INITIALIZER;
static char web_host_setting[HOST_CAPACITY];
static char pay_host_setting[HOST_CAPACITY];

/* Both lengths are checked before anything is stored, so a rejected call changes neither host. An
   empty name makes current_host fall back to the environment. */
int subtitle_set_payment_hosts(const char *web_host, const char *pay_host)
{
    if ((web_host && strlen(web_host) >= HOST_CAPACITY)
        || (pay_host && strlen(pay_host) >= HOST_CAPACITY))
        return -1;
    pthread_mutex_lock(&hosts_lock);
    if (web_host)
        strcpy(web_host_setting, web_host);
    if (pay_host)
        strcpy(pay_host_setting, pay_host);
    pthread_mutex_unlock(&hosts_lock);
    return 0;
}

/* Setter, then environment, then a placeholder. */
static void current_host(const char *setting, const char *variable, char out[HOST_CAPACITY])
{
    /* Held until the copy is done, so a concurrent setter cannot change the text halfway through. */
    pthread_mutex_lock(&hosts_lock);
    const char *value = setting[0] ? setting : getenv(variable);
    if (!value || !value[0] || strlen(value) >= HOST_CAPACITY)
        value = "localhost";
    strcpy(out, value);
    pthread_mutex_unlock(&hosts_lock);
}

/* Returns the length without the NUL, and writes to buffer only on success. */
int subtitle_alipay(const char *session, const char *user, char *buffer)
{
    if (!session || !user || !buffer) {
        param_error();
        return -1;
    }
    char web_host[HOST_CAPACITY], pay_host[HOST_CAPACITY];
    current_host(web_host_setting, "QUVEXA_WEB_HOST", web_host);
    current_host(pay_host_setting, "QUVEXA_PAY_HOST", pay_host);

    char *sid = strdup(session);
    if (!sid)
        return -1;
    /* Works on a copy because the caller's session is const; "abc" is sent as "cba". */
    reverse_string(sid);
    char query[QUERY_CAPACITY];
    int n = snprintf(query, sizeof query, "user=%s&show_url=%s&sid=%s", user, web_host, sid);
    free(sid);
    /* A truncated query is refused rather than sent incomplete. */
    if (n <= 0 || n >= (int)sizeof query)
        return -1;

    /* Four characters per started group of three bytes, plus the NUL that reverse_string relies
       on: n = 10 gives 4 * 4 + 1 = 17. */
    size_t encoded_size = ((size_t)n + 2) / 3 * 4 + 1;
    char *encoded = malloc(encoded_size);
    if (!encoded)
        return -1;
    base64_encode((const unsigned char *)query, (size_t)n, encoded, encoded_size);
    /* Reversal moves any '=' padding to the front of the id. */
    reverse_string(encoded);

    char address[ADDRESS_CAPACITY];
    int length = snprintf(address, sizeof address, "%s%s/%s%s%s", "http://", pay_host,
                          "alipay/", "index.php?id=", encoded);
    free(encoded);
    if (length < 0 || length >= (int)sizeof address)
        return -1;
    memcpy(buffer, address, (size_t)length + 1);
    return length;
}
