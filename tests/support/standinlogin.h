#pragma once

#include <QString>

class StandinProcess;

// Points the program at the running stand-in and logs user in through the
// engine's account request; on success the session is the program's, as
// after the login window. Returns the request's result (0 or -1).
int logInToStandin(const StandinProcess &standin, const QString &user, const QString &password);
