#pragma once

#include <QByteArray>
#include <QString>

// The stand-in's small HTML pages (UTF-8). Texts are escaped here; callers
// pass them as plain text.
namespace WebPages {

// Names the program's login box takes: ASCII letters, digits, "@" and "_",
// at most 40 of them.
constexpr int SignupNameLength = 40;
bool isSignupName(const QString &name);

// The program's login box takes at most 40 characters, trims blanks from
// both ends and sends the GBK bytes of what was typed: a password it cannot
// take the same way can never log in. Empty when password is usable, else
// why not (a line for the page).
constexpr int SignupPasswordLength = 40;
QString signupPasswordProblem(const QString &password);

QByteArray registrationForm();
// A page with a title and one paragraph per line of text.
QByteArray message(const QString &title, const QString &text);
QByteArray paymentNote();
// The help addresses the program opens ("/", "/askQuestion", "/faq.html");
// empty for any other path.
QByteArray helpPage(const QByteArray &path);

} // namespace WebPages
