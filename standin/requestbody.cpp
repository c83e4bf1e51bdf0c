/*
 * Keeps the JSON object of a request and answers typed look-ups, which go through value() and turn
 * a missing or unsuitable member into empty text or the caller's fallback.
 */
#include "requestbody.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

bool RequestBody::parse(const QByteArray &json)
{
    QJsonParseError error;
    // Byte 0xC4 becomes U+00C4 and is parsed as valid two-byte UTF-8; text() turns it back into
    // the single byte 0xC4.
    const QJsonDocument doc = QJsonDocument::fromJson(QString::fromLatin1(json).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    m_object = doc.object();
    return true;
}

QJsonValue RequestBody::value(const char *key) const
{
    const QString wanted = QString::fromLatin1(key).toLower();
    // When names differ only in case, the first in iteration order wins.
    for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it) {
        if (it.key().toLower() == wanted)
            return it.value();
    }
    return QJsonValue(QJsonValue::Undefined);
}

bool RequestBody::has(const char *key) const
{
    return !value(key).isUndefined();
}

QByteArray RequestBody::text(const char *key) const
{
    const QJsonValue v = value(key);
    if (v.isString())
        return v.toString().toLatin1();
    if (v.isDouble())
        return QByteArray::number(qint64(v.toDouble()));
    return {};
}

qint64 RequestBody::number(const char *key, qint64 fallback) const
{
    const QJsonValue v = value(key);
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Below 9.0e15 a double holds every integer exactly and the cast cannot overflow; a
        // fraction is cut off, 12.7 giving 12.
        if (std::isfinite(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
        return fallback;
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}
