#pragma once

#include "passwordstore.h"

// The password in the desktop's Secret Service (libsecret). Every call gives
// up after the time-out, and at once when no session bus is reachable.
// Call it from one thread only (the GUI thread).
class SecretPasswordStore final : public PasswordStore
{
public:
    explicit SecretPasswordStore(int timeoutMs = 5000);

    bool lookup(const QString &user, QString *password) override;
    bool save(const QString &user, const QString &password) override;
    bool remove(const QString &user) override;

    // True when a session bus address is known (a Secret Service may run).
    static bool sessionBusAvailable();

private:
    int m_timeoutMs;
};
