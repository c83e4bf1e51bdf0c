/*
 * Turns the account service's comma-separated replies into rows for display, and seconds into
 * duration text. The parsers skip short lines instead of failing, so an empty body gives an empty
 * list.
 */
#include "accountrecords.h"

#include "srtentry.h"

#include <QStringList>

QString balanceText(int seconds)
{
    QString text;
    formatDuration(seconds, text);
    return text.isEmpty() ? QStringLiteral("0秒") : text;
}

QString consumeTypeText(const QString &sign)
{
    const QString trimmed = sign.trimmed();
    if (trimmed == QLatin1String("+"))
        return QStringLiteral("充值");
    if (trimmed == QLatin1String("-"))
        return QStringLiteral("消费");
    return QStringLiteral("兑换");
}

QVector<ConsumeRecord> parseCostLog(const QString &body)
{
    QVector<ConsumeRecord> records;
    const QStringList lines = body.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char(','));
        // Also drops the empty piece after a final line break, which splits into a single field.
        if (fields.size() < 4)
            continue;
        ConsumeRecord record;
        record.time = fields.at(0);
        record.type = consumeTypeText(fields.at(1));
        record.amount = fields.at(2);
        bool ok = false;
        const int seconds = fields.at(3).toInt(&ok);
        // Seconds that are no number count as 0, so the row is kept with its other fields.
        formatDuration(ok ? seconds : 0, record.duration);
        records.append(record);
    }
    return records;
}

QVector<UsageRecord> parseUsageHistory(const QString &body)
{
    QVector<UsageRecord> records;
    const QStringList lines = body.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char(','));
        // Fields are taken by position with no quoting, so a comma inside a name would shift those
        // after it.
        if (fields.size() < 8)
            continue;
        UsageRecord record;
        record.time = fields.at(0);
        record.text = fields.at(3);
        record.textSize = fields.at(4);
        record.media = fields.at(5);
        record.mediaSize = fields.at(6);
        record.mediaDuration = fields.at(7);
        records.append(record);
    }
    return records;
}
