#include "httprequest.h"

#include <QList>

namespace {

// Value of a header line "Name: value" (name without regard to case).
bool headerValue(const QByteArray &head, const QByteArray &name, QByteArray *value)
{
    const QList<QByteArray> lines = head.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name) {
            *value = line.mid(colon + 1).trimmed();
            return true;
        }
    }
    return false;
}

} // namespace

HttpRequest::State HttpRequest::parse(const QByteArray &bytes, HttpRequest *out)
{
    int headEnd = bytes.indexOf("\r\n\r\n");
    int bodyStart = headEnd + 4;
    const int bareEnd = bytes.indexOf("\n\n");
    if (bareEnd >= 0 && (headEnd < 0 || bareEnd < headEnd)) {
        headEnd = bareEnd;
        bodyStart = bareEnd + 2;
    }
    if (headEnd < 0)
        return bytes.size() > MaxHead ? State::HeadTooLarge : State::Incomplete;
    if (headEnd > MaxHead)
        return State::HeadTooLarge;

    const QByteArray head = bytes.left(headEnd);
    const int lineEnd = head.indexOf('\n');
    const QList<QByteArray> words = (lineEnd < 0 ? head : head.left(lineEnd)).trimmed().split(' ');
    if (words.size() != 3 || words[0].isEmpty() || !words[1].startsWith('/'))
        return State::Malformed;

    qint64 length = 0;
    QByteArray lengthText;
    if (headerValue(head, "content-length", &lengthText)) {
        bool ok = false;
        length = lengthText.toLongLong(&ok);
        if (!ok || length < 0)
            return State::Malformed;
        if (length > MaxBody)
            return State::BodyTooLarge;
    }
    if (bytes.size() - bodyStart < length)
        return State::Incomplete;

    const QByteArray &target = words[1];
    const int mark = target.indexOf('?');
    out->method = words[0];
    out->path = mark < 0 ? target : target.left(mark);
    out->query = mark < 0 ? QByteArray() : target.mid(mark + 1);
    out->body = bytes.mid(bodyStart, int(length));
    return State::Complete;
}

QHash<QByteArray, QByteArray> HttpRequest::formFields(const QByteArray &encoded)
{
    QHash<QByteArray, QByteArray> fields;
    for (const QByteArray &pair : encoded.split('&')) {
        const int equals = pair.indexOf('=');
        if (equals <= 0)
            continue;
        QByteArray name = pair.left(equals), value = pair.mid(equals + 1);
        name.replace('+', ' ');
        value.replace('+', ' ');
        name = QByteArray::fromPercentEncoding(name);
        if (!fields.contains(name))
            fields.insert(name, QByteArray::fromPercentEncoding(value));
    }
    return fields;
}

bool HttpRequest::redemptionOf(const QByteArray &query, QString *user, QString *code)
{
    for (const QByteArray &pair : query.split('&')) {
        if (!pair.startsWith("id="))
            continue;
        const QByteArray id = pair.mid(3);
        const int comma = id.indexOf(',');
        if (comma < 0)
            return false;
        // The whole field: a NUL stays in the text instead of ending it there.
        const QByteArray name = QByteArray::fromPercentEncoding(id.left(comma));
        const QByteArray secret = QByteArray::fromPercentEncoding(id.mid(comma + 1));
        *user = QString::fromUtf8(name.constData(), name.size());
        *code = QString::fromUtf8(secret.constData(), secret.size()).trimmed();
        return true;
    }
    return false;
}
