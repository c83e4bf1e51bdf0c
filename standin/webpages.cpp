#include "webpages.h"

#include "accountstore.h"

#include <QStringList>

namespace {

QByteArray page(const QString &title, const QString &content)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head><meta charset=\"utf-8\">"
                          "<title>%1</title></head>\n<body>\n<h1>%1</h1>\n%2</body>\n</html>\n")
        .arg(title.toHtmlEscaped(), content)
        .toUtf8();
}

} // namespace

namespace WebPages {

QByteArray registrationForm()
{
    const QString form = QStringLiteral(
        "<form method=\"post\" action=\"/toRegister\" accept-charset=\"utf-8\">\n"
        "<p><label>用户名：<input name=\"username\" maxlength=\"%1\" required></label></p>\n"
        "<p><label>密码：<input type=\"password\" name=\"password\" maxlength=\"%2\" required></label></p>\n"
        "<p><label>电子邮箱：<input type=\"email\" name=\"email\" maxlength=\"%3\"></label></p>\n"
        "<p><button type=\"submit\">注册</button></p>\n"
        "</form>\n"
        "<p>本页由本机的替身服务提供，帐户只保存在本机。</p>\n")
                             .arg(AccountStore::MaxNameLength)
                             .arg(AccountStore::MaxPasswordLength)
                             .arg(AccountStore::MaxEmailLength);
    return page(QStringLiteral("注册新用户"), form);
}

QByteArray message(const QString &title, const QString &text)
{
    QString content;
    for (const QString &line : text.split(QLatin1Char('\n')))
        content += QStringLiteral("<p>%1</p>\n").arg(line.toHtmlEscaped());
    return page(title, content);
}

QByteArray paymentNote()
{
    return message(QStringLiteral("充值"),
                   QStringLiteral("本机的替身服务不收取任何费用，也不处理付款。\n"
                                  "需要使用时长时，请在程序中使用兑换码兑换。"));
}

} // namespace WebPages
