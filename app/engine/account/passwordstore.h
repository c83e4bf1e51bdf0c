#pragma once

#include <QString>

// Protected storage of the remembered password, keyed by user name. Where
// no store runs, load gives an empty text and save/remove give false; the
// password is then simply not remembered.
class PasswordStore
{
public:
    virtual ~PasswordStore() = default;
    // The remembered password into *password (empty when none is kept);
    // false when no store answered.
    virtual bool lookup(const QString &user, QString *password) = 0;
    virtual bool save(const QString &user, const QString &password) = 0;
    virtual bool remove(const QString &user) = 0;

    // lookup() without telling a missing store from a missing password.
    QString load(const QString &user);
};

// The store in use: the desktop's Secret Service unless replaced.
PasswordStore *passwordStore();
// Replaces the store (not owned, must outlive its use); nullptr restores
// the Secret Service.
void setPasswordStore(PasswordStore *store);
