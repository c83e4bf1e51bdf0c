#pragma once

#include <QString>
#include <QVector>

// One row of the consumption record.
struct ConsumeRecord
{
    QString time;      // as sent
    QString type;      // "充值", "消费" or "兑换"
    QString amount;    // as sent
    QString duration;  // formatDuration of the seconds field
};

// One row of the usage history, every field as sent.
struct UsageRecord
{
    QString time;
    QString media;
    QString mediaSize;
    QString mediaDuration;
    QString text;
    QString textSize;
};

// The remaining service time as the account windows show it: hours, minutes
// and seconds, and "0秒" when none is left (never an empty field).
QString balanceText(int seconds);

// "+" recharge, "-" consumption, anything else redemption (after trimming).
QString consumeTypeText(const QString &sign);

// The cost-log body: one "time,sign,amount,seconds" record a line; lines of
// fewer than four fields are skipped. Records keep the body's order.
QVector<ConsumeRecord> parseCostLog(const QString &body);

// The usage body: one record a line of at least eight fields
// (time, -, -, text, text size, media, media size, media duration).
QVector<UsageRecord> parseUsageHistory(const QString &body);
