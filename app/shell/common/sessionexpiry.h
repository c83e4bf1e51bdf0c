#pragma once

#include <QString>

#include <functional>

class QWidget;

// What the user is told when the service has ended the session.
QString sessionEndedText();

// The local half of logging out: the login state and every title bar.
void logOutLocally();

// After a request failed with the library's status code: when logged in and
// the code is a status the service sent (isServiceStatus), asks the service
// off the GUI thread whether the session still holds. When it has ended
// (it restarted, or the session expired): logs out locally, calls ended (so
// the window says so behind the box), then tells the user. In every other
// case calls otherwise: at once when there is nothing to ask, else once the
// answer is in. Nothing is called when context is destroyed first.
void checkSessionAfterFailure(int code, QWidget *context, std::function<void()> ended,
                              std::function<void()> otherwise = {});
