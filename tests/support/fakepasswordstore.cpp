/*
 * Serves passwords from a hash and fails each call while available is false; looking up an unknown
 * user still succeeds, with an empty password.
 */
#include "fakepasswordstore.h"

bool FakePasswordStore::lookup(const QString &user, QString *password)
{
    *password = available ? passwords.value(user) : QString();
    return available;
}

bool FakePasswordStore::save(const QString &user, const QString &password)
{
    if (!available || user.isEmpty())
        return false;
    passwords.insert(user, password);
    return true;
}

bool FakePasswordStore::remove(const QString &user)
{
    if (!available)
        return false;
    passwords.remove(user);
    return true;
}
