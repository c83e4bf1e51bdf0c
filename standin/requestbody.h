#pragma once

#include <QByteArray>
#include <QJsonObject>

// A request's JSON object. The client prints texts as raw bytes of its
// local code page, which a strict UTF-8 parser refuses, so every byte is
// carried as one Latin-1 character and handed back unchanged. Member names
// are matched without regard to case, as the client does.
class RequestBody
{
public:
    bool parse(const QByteArray &json);

    bool has(const char *key) const;
    QByteArray text(const char *key) const;
    // A number member, or a text member holding a decimal integer; fallback otherwise.
    qint64 number(const char *key, qint64 fallback = 0) const;

private:
    QJsonValue value(const char *key) const;

    QJsonObject m_object;
};
