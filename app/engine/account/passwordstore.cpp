/*
 * Hands out the process-wide password store: a replacement when one is set, else a Secret Service
 * store built on first need.
 */
#include "passwordstore.h"

#include "secretpasswordstore.h"

static PasswordStore *s_store = nullptr;

QString PasswordStore::load(const QString &user)
{
    QString password;
    lookup(user, &password);
    return password;
}

PasswordStore *passwordStore()
{
    if (s_store)
        return s_store;
    static SecretPasswordStore *secretStore = new SecretPasswordStore;
    return secretStore;
}

void setPasswordStore(PasswordStore *store)
{
    s_store = store;
}
