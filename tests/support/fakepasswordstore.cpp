#include "fakepasswordstore.h"

QString FakePasswordStore::load(const QString &user)
{
    return available ? passwords.value(user) : QString();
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
