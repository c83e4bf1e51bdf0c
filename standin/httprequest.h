#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// One HTTP/1.0 request as far as it has arrived: the request line, the
// Content-Length of a POST and its form body.
struct HttpRequest
{
    enum class State { Incomplete, Complete, Malformed, HeadTooLarge, BodyTooLarge };

    static constexpr int MaxHead = 8 * 1024;
    static constexpr int MaxBody = 4 * 1024;

    QByteArray method;
    QByteArray path;
    QByteArray query;
    QByteArray body;

    // Reads the bytes received so far; out is filled when Complete.
    static State parse(const QByteArray &bytes, HttpRequest *out);

    // "a=1&b=x%20y" (application/x-www-form-urlencoded, '+' for blanks);
    // the first of repeated names wins.
    static QHash<QByteArray, QByteArray> formFields(const QByteArray &encoded);

    // The redemption query "id=USER,CODE" (each side percent-encoded on its
    // own; the code's blanks at the ends dropped); false without an id or
    // its comma.
    static bool redemptionOf(const QByteArray &query, QString *user, QString *code);
};
