#pragma once

#include <QByteArray>
#include <QString>

// The stand-in's small HTML pages (UTF-8). Texts are escaped here; callers
// pass them as plain text.
namespace WebPages {

QByteArray registrationForm();
// A page with a title and one paragraph per line of text.
QByteArray message(const QString &title, const QString &text);
QByteArray paymentNote();

} // namespace WebPages
