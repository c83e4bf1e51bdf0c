/*
 * Writes time-stamped request lines to standard error after escaping the characters that could
 * break a line.
 */
#include "requestlog.h"

#include <QDateTime>

#include <cstdio>

QString escapedForLog(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // A line feed becomes \x0a and U+2028 becomes \x2028; doubling the backslash keeps real
    // escapes distinct from text that looks like one.
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (category == QChar::Other_Control || category == QChar::Separator_Line
                 || category == QChar::Separator_Paragraph)
            out += QStringLiteral("\\x%1").arg(c.unicode(), c.unicode() > 0xff ? 4 : 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void logRequest(const QString &line)
{
    // The line feed is added after escaping, so it is the one raw line feed written.
    const QByteArray text = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz "))
                             + escapedForLog(line) + QLatin1Char('\n'))
                                .toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}
