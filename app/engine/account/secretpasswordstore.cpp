// GLib headers use "signals" as a member name: include them before Qt.
#include <libsecret/secret.h>

#include "secretpasswordstore.h"

#include <QByteArray>
#include <QFileInfo>
#include <QtGlobal>

#include <functional>

namespace {

const SecretSchema *passwordSchema()
{
    static const SecretSchema schema = {
        "org.quvexa.Password",
        SECRET_SCHEMA_NONE,
        {
            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

const char *const kApplication = "quvexa";

// One asynchronous call; owned by the callback once the caller gave up on it.
struct PendingCall
{
    GAsyncResult *result = nullptr;
    bool abandoned = false;
};

void onCallFinished(GObject *, GAsyncResult *result, gpointer data)
{
    auto *call = static_cast<PendingCall *>(data);
    if (call->abandoned) {
        delete call;
        return;
    }
    call->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean onTimeout(gpointer data)
{
    *static_cast<bool *>(data) = true;
    return G_SOURCE_REMOVE;
}

// Iterates the store's own main context until the call ends or the
// deadline passes. Qt's event loop is not entered.
void waitFor(GMainContext *context, PendingCall *call, int timeoutMs)
{
    bool expired = false;
    GSource *timer = g_timeout_source_new(guint(timeoutMs));
    g_source_set_callback(timer, onTimeout, &expired, nullptr);
    g_source_attach(timer, context);
    while (!call->result && !expired)
        g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
}

using StartCall = std::function<void(GCancellable *, GAsyncReadyCallback, gpointer)>;

// Runs one libsecret call with a time-out; returns its result (to unref) or
// nullptr when it did not end in time.
GAsyncResult *runCall(int timeoutMs, const StartCall &start)
{
    static GMainContext *context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable *cancellable = g_cancellable_new();
    auto *call = new PendingCall;
    start(cancellable, onCallFinished, call);
    waitFor(context, call, timeoutMs);
    if (!call->result) {
        // A cancelled call normally ends at once; do not wait long for it.
        g_cancellable_cancel(cancellable);
        waitFor(context, call, 500);
    }
    GAsyncResult *result = call->result;
    if (result)
        delete call;
    else
        call->abandoned = true;
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    return result;
}

void dropError(GError *error)
{
    // The message may name the item, never the secret: keep it short.
    if (error) {
        qDebug("Secret Service: %s", error->message);
        g_error_free(error);
    }
}

} // namespace

SecretPasswordStore::SecretPasswordStore(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
}

bool SecretPasswordStore::sessionBusAvailable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // GLib falls back to $XDG_RUNTIME_DIR/bus; without it it would try to
    // autolaunch a bus, which is not wanted here.
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus"));
}

bool SecretPasswordStore::lookup(const QString &user, QString *password)
{
    password->clear();
    if (user.isEmpty())
        return true;
    if (!sessionBusAvailable())
        return false;
    const QByteArray userBytes = user.toUtf8();
    GAsyncResult *result = runCall(m_timeoutMs, [&](GCancellable *c, GAsyncReadyCallback cb, gpointer d) {
        secret_password_lookup(passwordSchema(), c, cb, d, "application", kApplication, "user",
                               userBytes.constData(), nullptr);
    });
    if (!result)
        return false;
    GError *error = nullptr;
    gchar *secret = secret_password_lookup_finish(result, &error);
    g_object_unref(result);
    const bool answered = error == nullptr;
    dropError(error);
    if (secret) {
        *password = QString::fromUtf8(secret);
        secret_password_free(secret);
    }
    return answered;
}

bool SecretPasswordStore::save(const QString &user, const QString &password)
{
    if (user.isEmpty() || !sessionBusAvailable())
        return false;
    const QByteArray userBytes = user.toUtf8();
    const QByteArray label = QStringLiteral("Quvexa password for %1").arg(user).toUtf8();
    QByteArray secret = password.toUtf8();
    GAsyncResult *result = runCall(m_timeoutMs, [&](GCancellable *c, GAsyncReadyCallback cb, gpointer d) {
        secret_password_store(passwordSchema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                              secret.constData(), c, cb, d, "application", kApplication, "user",
                              userBytes.constData(), nullptr);
    });
    secret.fill('\0');
    if (!result)
        return false;
    GError *error = nullptr;
    const bool stored = secret_password_store_finish(result, &error);
    g_object_unref(result);
    dropError(error);
    return stored;
}

bool SecretPasswordStore::remove(const QString &user)
{
    if (user.isEmpty() || !sessionBusAvailable())
        return false;
    const QByteArray userBytes = user.toUtf8();
    GAsyncResult *result = runCall(m_timeoutMs, [&](GCancellable *c, GAsyncReadyCallback cb, gpointer d) {
        secret_password_clear(passwordSchema(), c, cb, d, "application", kApplication, "user",
                              userBytes.constData(), nullptr);
    });
    if (!result)
        return false;
    GError *error = nullptr;
    secret_password_clear_finish(result, &error);
    g_object_unref(result);
    const bool failed = error != nullptr;
    dropError(error);
    return !failed;
}
