/*
 * Checks how the account replies and balances become display text and how the redeem address is
 * built. Each test runs over a table: the parsers get a raw comma-separated body, and rowsOf
 * flattens the records into one string, so a missing, extra or misordered record shows up in a
 * single comparison. The address test reads the built URL both encoded and decoded again.
 */
#include "accountrecords.h"
#include "accountrequests.h"

#include <QUrlQuery>
#include <QtTest>

class TestAccountRecords final : public QObject
{
    Q_OBJECT

private slots:
    void balanceText_data();
    void balanceText();
    void costLog_data();
    void costLog();
    void usageHistory_data();
    void usageHistory();
    void redeemAddressEncodesEachValue_data();
    void redeemAddressEncodesEachValue();
};

namespace {

// Fields are joined with a bar and records with a slash, neither of which the test bodies contain.
// No records give an empty string.
QString rowsOf(const QVector<ConsumeRecord> &records)
{
    QStringList rows;
    for (const ConsumeRecord &r : records)
        rows << QStringList{r.time, r.type, r.amount, r.duration}.join(QLatin1Char('|'));
    return rows.join(QLatin1Char('/'));
}

// The media fields come first here, although a usage line carries the text fields before them.
QString rowsOf(const QVector<UsageRecord> &records)
{
    QStringList rows;
    for (const UsageRecord &r : records)
        rows << QStringList{r.time, r.media, r.mediaSize, r.mediaDuration, r.text, r.textSize}.join(QLatin1Char('|'));
    return rows.join(QLatin1Char('/'));
}

} // namespace

void TestAccountRecords::balanceText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::addRow("none left") << 0 << QStringLiteral("0秒");
    // A negative balance shows as zero, not with a minus sign.
    QTest::addRow("overdrawn") << -5 << QStringLiteral("0秒");
    QTest::addRow("one second") << 1 << QStringLiteral("1秒");
    // 3725 = 1 * 3600 + 2 * 60 + 5.
    QTest::addRow("hours, minutes, seconds") << 3725 << QStringLiteral("1小时2分5秒");
    // Parts that are zero are left out, here the minutes and seconds; only a balance without any
    // time keeps its zero seconds.
    QTest::addRow("whole hours") << 36000 << QStringLiteral("10小时");
}

void TestAccountRecords::balanceText()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    // The leading colons are needed: inside the class the plain name means the test slot.
    QCOMPARE(::balanceText(seconds), text);
}

void TestAccountRecords::costLog_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("rows");
    QTest::addRow("two records") << "T1,+,25,3600\nT2,-,0,125\n"
                                 << "T1|充值|25|1小时/T2|消费|0|2分5秒";
    QTest::addRow("last line without newline") << "T1,-,1,61" << "T1|消费|1|1分1秒";
    // The sign is trimmed before it is compared, so " + " is a plus. Anything but a single plus or
    // minus, even an empty field or "+-", gets the third label.
    QTest::addRow("signs") << "a, + ,1,1\nb,*,1,1\nc,,1,1\nd,+-,1,1"
                           << "a|充值|1|1秒/b|兑换|1|1秒/c|兑换|1|1秒/d|兑换|1|1秒";
    // A line needs four fields; "T3,+,9" has three and is dropped without ending the parse.
    QTest::addRow("short and empty lines skipped") << "T1,+,25,3600\nT3,+,9\n\nT2,-,0,125"
                                                   << "T1|充值|25|1小时/T2|消费|0|2分5秒";
    QTest::addRow("time and amount as sent") << " T 1 ,-, 2.50 ,59" << " T 1 |消费| 2.50 |59秒";
    QTest::addRow("extra fields ignored") << "T,+,1,7200,x,y" << "T|充值|1|2小时";
    // A duration that is zero, not a number or too large for an int gives an empty text, but the
    // record stays.
    QTest::addRow("zero and garbage durations") << "T,+,1,0\nU,-,1,abc\nV,-,1,99999999999"
                                                << "T|充值|1|/U|消费|1|/V|消费|1|";
    QTest::addRow("empty body") << "" << "";
    QTest::addRow("garbage") << "no commas here\n\x01\x02" << "";
}

void TestAccountRecords::costLog()
{
    QFETCH(QString, body);
    QTEST(rowsOf(parseCostLog(body)), "rows");
}

void TestAccountRecords::usageHistory_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("rows");
    // Of the eight fields the second and third are not shown: time, two unused, text, its size,
    // media, its size, its duration.
    QTest::addRow("eight fields") << "T,a,b,S.txt,12,M.mp4,3400,65" << "T|M.mp4|3400|65|S.txt|12";
    QTest::addRow("seven-field line between") << "T1,a,b,S,1,M,2,3\nT2,a,b,S,1,M,2\nT3,a,b,S2,4,M2,5,6\n"
                                              << "T1|M|2|3|S|1/T3|M2|5|6|S2|4";
    QTest::addRow("ninth field ignored") << "T,a,b,S,1,M,2,3,extra" << "T|M|2|3|S|1";
    // Blanks, empty fields and a negative duration pass through unchanged; nothing is trimmed or
    // converted to a number.
    QTest::addRow("fields as sent") << " T ,a,b, S ,x,,  ,-1" << " T ||  |-1| S |x";
    QTest::addRow("empty body") << "" << "";
    QTest::addRow("garbage") << "garbage\n,,,\n" << "";
}

void TestAccountRecords::usageHistory()
{
    QFETCH(QString, body);
    QTEST(rowsOf(parseUsageHistory(body)), "rows");
}

void TestAccountRecords::redeemAddressEncodesEachValue_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("query");
    QTest::addRow("plain") << "abc" << "X1" << QByteArray("id=abc,X1");
    QTest::addRow("empty code") << "abc" << "" << QByteArray("id=abc,");
    // The comma between user and code stays bare, while a comma inside the code becomes %2C, so
    // the two can be told apart.
    QTest::addRow("delimiters in the code") << "alice" << "a&b#c?d/e%f,g h=i"
                                            << QByteArray("id=alice,a%26b%23c%3Fd%2Fe%25f%2Cg%20h%3Di");
    QTest::addRow("delimiters in the user") << "a&id=x" << "C" << QByteArray("id=a%26id%3Dx,C");
    QTest::addRow("non-ASCII") << QString::fromUtf8("张") << "Z" << QByteArray("id=%E5%BC%A0,Z");
}

void TestAccountRecords::redeemAddressEncodesEachValue()
{
    QFETCH(QString, user);
    QFETCH(QString, code);
    const QUrl url = redeemAddress(QStringLiteral("127.0.0.1"), 9080, user, code);
    QCOMPARE(url.toEncoded(QUrl::RemoveQuery), QByteArray("http://127.0.0.1:9080/codeWebService/interfaceDoCharge.vantor"));
    QTEST(url.query(QUrl::FullyEncoded).toLatin1(), "query");
    // A bare # in the code would start a fragment and cut the query short.
    QVERIFY(!url.hasFragment());
    const QUrlQuery query(url);
    // A bare & in either value would split the query into two items.
    QCOMPARE(query.queryItems().size(), 1);
    QCOMPARE(query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded), user + QLatin1Char(',') + code);
}

QTEST_GUILESS_MAIN(TestAccountRecords)
#include "test_accountrecords.moc"
