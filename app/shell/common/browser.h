#pragma once

#include <QUrl>

class QWidget;
struct Question;

// What the user is shown when the desktop cannot open address.
Question unopenedAddressQuestion(const QUrl &address);

// Opens address in the desktop's browser. When the desktop cannot, shows the
// address in a message the user can copy it from, and returns false.
bool openInBrowser(const QUrl &address, QWidget *parent = nullptr);

// The payment page of the logged-in session and g_userName; an address the
// library cannot make opens nothing.
void openPaymentPage(QWidget *parent = nullptr);
