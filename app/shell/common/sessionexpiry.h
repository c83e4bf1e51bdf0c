#pragma once

#include <QString>

class QWidget;

// What the user is told when the service has ended the session.
QString sessionEndedText();

// The local half of logging out: the login state and every title bar.
void logOutLocally();

// After a request failed while logged in: when the service says the session
// has ended (it restarted, or the session expired), logs out locally, asks
// the user to log in again and returns true. False while logged out or when
// the session still holds or could not be checked.
bool endExpiredSession(QWidget *parent = nullptr);
