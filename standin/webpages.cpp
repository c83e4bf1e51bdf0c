/*
 * Builds the service's HTML pages and checks the names and passwords typed into the sign-up form.
 * The page builders end in one shared frame, which escapes the title but takes the body as
 * finished HTML. Plain text therefore goes through message, which escapes it line by line, while
 * the form brings its own markup. The two checks keep no state and share their length limits with
 * the form.
 */
#include "webpages.h"

#include "accountstore.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>

namespace {

// content goes in unescaped, so the caller must have escaped any text in it. Both values are
// filled in by one arg call: with two chained calls, a \"%2\" inside the title would be taken for
// the place of the content.
QByteArray page(const QString &title, const QString &content)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head><meta charset=\"utf-8\">"
                          "<title>%1</title></head>\n<body>\n<h1>%1</h1>\n%2</body>\n</html>\n")
        .arg(title.toHtmlEscaped(), content)
        .toUtf8();
}

} // namespace

namespace WebPages {

bool isSignupName(const QString &name)
{
    // The plus sign makes an empty name fail; a name of exactly SignupNameLength characters still
    // passes.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9@_]+$"));
    return name.size() <= SignupNameLength && pattern.match(name).hasMatch();
}

QString signupPasswordProblem(const QString &password)
{
    // This comes before the comparison below because a password of blanks alone would fail that
    // one too and get the less fitting message. An empty password also ends here.
    if (password.trimmed().isEmpty())
        return QStringLiteral("注册失败：密码不能只由空格组成。");
    if (password.trimmed() != password)
        return QStringLiteral("注册失败：密码的开头和结尾不能有空格，程序登录时会去掉它们，这样的密码无法登录。");
    if (password.size() > SignupPasswordLength)
        return QStringLiteral("注册失败：密码最多") + QString::number(SignupPasswordLength)
               + QStringLiteral("个字符，与程序登录框的要求相同。");
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    for (const QChar c : password) {
        if (!c.isPrint() || !gbk->canEncode(c))
            return QStringLiteral("注册失败：密码含有程序登录框不能输入的字符（控制字符或GBK编码以外的字符）。");
    }
    return QString();
}

QByteArray registrationForm()
{
    // The length and pattern attributes let the browser apply the limits of isSignupName and
    // signupPasswordProblem early. Blanks at the ends and characters outside GBK are not covered
    // by them and are left to signupPasswordProblem.
    const QString form = QStringLiteral(
        "<form method=\"post\" action=\"/toRegister\" accept-charset=\"utf-8\">\n"
        "<p><label>用户名：<input name=\"username\" maxlength=\"%1\" pattern=\"[A-Za-z0-9@_]+\" required></label>"
        "（英文字母、数字、“@”或“_”，最多%1个）</p>\n"
        "<p><label>密码：<input type=\"password\" name=\"password\" maxlength=\"%2\" required></label>"
        "（最多%2个字符，开头和结尾不能有空格）</p>\n"
        "<p><label>电子邮箱：<input type=\"email\" name=\"email\" maxlength=\"%3\"></label></p>\n"
        "<p><button type=\"submit\">注册</button></p>\n"
        "</form>\n"
        "<p>本页由本机的替身服务提供，帐户只保存在本机。</p>\n")
                             .arg(SignupNameLength)
                             .arg(SignupPasswordLength)
                             .arg(AccountStore::MaxEmailLength);
    return page(QStringLiteral("注册新用户"), form);
}

QByteArray message(const QString &title, const QString &text)
{
    QString content;
    // Escaping happens before the paragraph tags are added, so only the text is changed. An empty
    // line, or an empty text, gives an empty paragraph.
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

QByteArray helpPage(const QByteArray &path)
{
    // Paths are compared whole and with case, so \"/faq.html?x\" finds no page.
    if (path == "/")
        return message(QStringLiteral("Quvexa 字幕制作"),
                       QStringLiteral("这是本机的替身服务，代替 Quvexa 的网站。\n"
                                      "使用说明请看程序附带的《使用手册》，常见问题见 /faq.html。"));
    if (path == "/askQuestion")
        return message(QStringLiteral("问题反馈"),
                       QStringLiteral("本机的替身服务不接收问题反馈。\n"
                                      "遇到问题时，请先查看《使用手册》和常见问题（/faq.html）。"));
    if (path == "/faq.html")
        return message(QStringLiteral("常见问题"),
                       QStringLiteral("问：为什么识别结果只有占位文字？\n"
                                      "答：替身服务不做语音识别，只按音量找出有声音的片段。\n"
                                      "问：怎样获得使用时长？\n"
                                      "答：在程序中使用兑换码兑换。"));
    return {};
}

} // namespace WebPages
