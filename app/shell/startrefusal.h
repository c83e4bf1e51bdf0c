#pragma once

#include <QString>

// Says why the program cannot start, on standard error and in a message
// box, and returns the exit code to leave with.
int refuseStart(const QString &reason);
