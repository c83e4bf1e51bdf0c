#pragma once

#include <QByteArray>
#include <QtTest>

// Where the set-up installs every tool a test needs (CI sets
// QUVEXA_SKIP_FAILS), a test that would skip fails instead: a lost tool
// cannot hide the tests that need it.
inline bool skipsFail()
{
    const QByteArray setting = qgetenv("QUVEXA_SKIP_FAILS");
    return !setting.isEmpty() && setting != "0";
}

// Skips the rest of the test function, or fails it where skips fail. Every
// test skips through this.
#define SKIP_OR_FAIL(reason)                                                                  \
    do {                                                                                      \
        if (skipsFail())                                                                      \
            QFAIL((QByteArray("would skip, and skips fail here: ") + (reason)).constData()); \
        QSKIP(reason);                                                                        \
    } while (false)
