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

QByteArray registrationForm();
// A page with a title and one paragraph per line of text.
QByteArray message(const QString &title, const QString &text);
QByteArray paymentNote();
// The help addresses the program opens ("/", "/askQuestion", "/faq.html");
// empty for any other path.
QByteArray helpPage(const QByteArray &path);

} // namespace WebPages
