#pragma once

#include "passwordstore.h"

#include <QHash>

// In-memory password store; with available false it behaves like a
// desktop without a Secret Service.
class FakePasswordStore final : public PasswordStore
{
public:
    bool lookup(const QString &user, QString *password) override;
    bool save(const QString &user, const QString &password) override;
    bool remove(const QString &user) override;

    bool available = true;
    QHash<QString, QString> passwords;
};

// Installs a fake store for the lifetime of the guard.
class ScopedFakePasswordStore
{
public:
    ScopedFakePasswordStore() { setPasswordStore(&store); }
    ~ScopedFakePasswordStore() { setPasswordStore(nullptr); }
    ScopedFakePasswordStore(const ScopedFakePasswordStore &) = delete;
    ScopedFakePasswordStore &operator=(const ScopedFakePasswordStore &) = delete;

    FakePasswordStore store;
};
