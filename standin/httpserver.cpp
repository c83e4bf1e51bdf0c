#include "httpserver.h"

#include "accountcommands.h"
#include "accountstore.h"
#include "httprequest.h"
#include "requestlog.h"
#include "webpages.h"

#include <QFutureWatcher>
#include <QTcpSocket>
#include <QTextCodec>
#include <QtConcurrent>
#include <QTimer>

namespace {

const int kIdleMs = 10 * 1000;

QByteArray reasonOf(int code)
{
    switch (code) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Internal Server Error";
    }
}

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// The whole field: a NUL stays in the text instead of ending it there.
QString textOf(const QByteArray &field)
{
    return QString::fromUtf8(field.constData(), field.size());
}

// The name as the client sends it: its GBK bytes, one Latin-1 character
// each. Empty when the text has no GBK form.
QString clientKeyOf(const QString &text)
{
    QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    const QByteArray bytes = gbk->fromUnicode(text);
    return gbk->toUnicode(bytes) == text ? QString::fromLatin1(bytes.constData(), bytes.size()) : QString();
}

} // namespace

HttpServer::HttpServer(AccountStore &store, AccountCommands &commands, QObject *parent)
    : QObject(parent), m_store(store), m_commands(commands)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
    connect(&m_limits, &ConnectionLimits::admitted, this, &HttpServer::serve);
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    if (!m_server.listen(address, port))
        return false;
    ConnectionLimits::widenBacklog(m_server);
    return true;
}

void HttpServer::setUpdate(const QString &version, const QString &url)
{
    m_updateVersion = version;
    m_updateUrl = url;
}

QString HttpServer::durationText(qint64 seconds)
{
    QString text;
    if (seconds >= 3600)
        text += QStringLiteral("%1小时").arg(seconds / 3600);
    if (seconds % 3600 >= 60)
        text += QStringLiteral("%1分钟").arg(seconds % 3600 / 60);
    if (seconds % 60 || text.isEmpty())
        text += QStringLiteral("%1秒").arg(seconds % 60);
    return text;
}

void HttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_limits.offer(socket);
    }
}

void HttpServer::serve(QTcpSocket *socket)
{
    m_requests.insert(socket, {});
    auto *idle = new QTimer(socket);
    idle->setObjectName(QStringLiteral("idle"));
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
    idle->start(kIdleMs);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_requests.remove(socket);
        socket->deleteLater();
    });
    if (socket->bytesAvailable() > 0)
        onReadyRead(socket);
}

void HttpServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_requests.find(socket);
    if (it == m_requests.end())
        return;  // answered already; ignore the rest
    it.value() += socket->readAll();
    HttpRequest request;
    Reply reply;
    QString logText;
    switch (HttpRequest::parse(it.value(), &request)) {
    case HttpRequest::State::Incomplete:
        return;
    case HttpRequest::State::HeadTooLarge:
        reply = Reply{431, utf8(QStringLiteral("请求过大"))};
        logText = QStringLiteral("request too large");
        break;
    case HttpRequest::State::BodyTooLarge:
        reply = Reply{413, utf8(QStringLiteral("请求过大"))};
        logText = QStringLiteral("request body too large");
        break;
    case HttpRequest::State::Malformed:
        reply = Reply{400, utf8(QStringLiteral("请求格式错误"))};
        break;
    case HttpRequest::State::Complete:
        reply = answer(socket, request, &logText);
        break;
    }
    m_requests.erase(it);
    if (!reply.pending)
        finish(socket, reply, logText);
}

void HttpServer::finish(QTcpSocket *socket, const Reply &reply, const QString &logText)
{
    logRequest(socket->peerAddress().toString() + QStringLiteral(" http ")
               + (logText.isEmpty() ? QStringLiteral("-") : logText) + QLatin1Char(' ') + QString::number(reply.code));
    send(socket, reply);
}

HttpServer::Reply HttpServer::answer(QTcpSocket *socket, const HttpRequest &request, QString *logText)
{
    // The path is logged, never the query or body: they carry codes and passwords.
    *logText = QString::fromLatin1(request.method + ' ' + request.path.left(200));
    if (request.path == "/toRegister") {
        if (request.method == "GET")
            return Reply{200, WebPages::registrationForm(), "GET", true};
        if (request.method == "POST")
            return registration(socket, request, logText);
        return Reply{405, utf8(QStringLiteral("只支持 GET 和 POST")), "GET, POST"};
    }
    if (request.method != "GET")
        return Reply{405, utf8(QStringLiteral("只支持 GET"))};
    if (request.path == "/codeWebService/interfaceDoCharge.vantor")
        return redeem(request.query, logText);
    if (request.path == "/Quvexa/update/version2.0.ini")
        return Reply{200, utf8(QStringLiteral("version=%1\nurl=%2\n").arg(m_updateVersion, m_updateUrl))};
    if (request.path == "/alipay/index.php")
        return Reply{200, WebPages::paymentNote(), "GET", true};
    const QByteArray help = WebPages::helpPage(request.path);
    if (!help.isEmpty())
        return Reply{200, help, "GET", true};
    return Reply{404, utf8(QStringLiteral("没有这个文件"))};
}

HttpServer::Reply HttpServer::registration(QTcpSocket *socket, const HttpRequest &request, QString *logText)
{
    const QString title = QStringLiteral("注册");
    const auto fields = HttpRequest::formFields(request.body);
    const QString name = textOf(fields.value("username")).trimmed();
    const QString password = textOf(fields.value("password"));
    const QString email = textOf(fields.value("email")).trimmed();
    const QString user = clientKeyOf(name);
    *logText += QStringLiteral(" user=") + (name.isEmpty() ? QStringLiteral("-") : name.left(AccountStore::MaxNameLength + 1));

    QString problem;
    if (name.isEmpty() || password.isEmpty())
        problem = QStringLiteral("注册失败：请填写用户名和密码。");
    else if (!WebPages::isSignupName(name) || user.isEmpty() || !AccountStore::isUsableName(user))
        problem = QStringLiteral("注册失败：用户名只能由英文字母、数字、“@”和“_”组成，最多")
                  + QString::number(WebPages::SignupNameLength) + QStringLiteral("个字符，与程序登录框的要求相同。");
    else if (!(problem = WebPages::signupPasswordProblem(password)).isEmpty())
        ;
    else if (email.size() > AccountStore::MaxEmailLength)
        problem = QStringLiteral("注册失败：电子邮箱最多") + QString::number(AccountStore::MaxEmailLength)
                  + QStringLiteral("个字符。");
    if (!problem.isEmpty())
        return Reply{400, WebPages::message(title, problem), "GET, POST", true};

    // The hash is made in the pool, as for logins; the page goes out when
    // it is done. A watcher that dies with a closed connection drops it.
    AccountCommands::PasswordWork work =
        m_commands.beginRegistration(user, AccountStore::digestOfPassword(password), clientKeyOf(email));
    m_limits.setUse(socket, ConnectionLimits::Use::Working);
    if (QTimer *idle = socket->findChild<QTimer *>(QStringLiteral("idle")))
        idle->stop();
    auto *watcher = new QFutureWatcher<AccountCommands::PasswordWork>(socket);
    const QString started = *logText;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, socket, watcher, started, name, title] {
        const int status = m_commands.finishRegistration(watcher->result());
        watcher->deleteLater();
        finish(socket, registrationReply(status, name, title), started + QStringLiteral(" status=") + QString::number(status));
    });
    watcher->setFuture(QtConcurrent::run([work]() mutable {
        work.run();
        return work;
    }));
    Reply pending;
    pending.pending = true;
    return pending;
}

HttpServer::Reply HttpServer::registrationReply(int status, const QString &name, const QString &title)
{
    switch (status) {
    case AccountCommands::Ok:
        return Reply{200, WebPages::message(title, QStringLiteral("注册成功！\n用户“") + name
                                                       + QStringLiteral("”已注册，现在可以在程序中登录。")),
                     "GET, POST", true};
    case AccountCommands::Refused:
        return Reply{200, WebPages::message(title, QStringLiteral("注册失败：用户名“") + name + QStringLiteral("”已被注册。")),
                     "GET, POST", true};
    default:
        return Reply{500, WebPages::message(title, QStringLiteral("注册失败：服务内部错误。")), "GET, POST", true};
    }
}

HttpServer::Reply HttpServer::redeem(const QByteArray &query, QString *logText)
{
    QString user, code;
    if (!HttpRequest::redemptionOf(query, &user, &code))
        return Reply{400, utf8(QStringLiteral("兑换失败：请求格式错误"))};
    if (user.size() > AccountStore::MaxNameLength || code.size() > AccountStore::MaxCodeLength)
        return Reply{400, utf8(QStringLiteral("兑换失败：请求格式错误"))};
    qint64 seconds = 0;
    const AccountStore::Redeem result = m_store.redeemCode(user, code, &seconds);
    *logText += QStringLiteral(" user=") + (user.isEmpty() ? QStringLiteral("-") : user) + QStringLiteral(" result=")
                + QString::number(int(result));
    switch (result) {
    case AccountStore::Redeem::UnknownUser:
        return Reply{200, utf8(QStringLiteral("兑换失败：用户不存在"))};
    case AccountStore::Redeem::UnknownCode:
        return Reply{200, utf8(QStringLiteral("兑换失败：兑换码无效"))};
    case AccountStore::Redeem::AlreadyUsed:
        return Reply{200, utf8(QStringLiteral("兑换失败：兑换码已被使用"))};
    case AccountStore::Redeem::NotStored:
        logRequest(QStringLiteral("error: cannot store in ") + m_store.filePath() + QStringLiteral(": ")
                   + m_store.lastError());
        return Reply{500, utf8(QStringLiteral("兑换失败：服务内部错误"))};
    case AccountStore::Redeem::Done:
        break;
    }
    return Reply{200, utf8(QStringLiteral("兑换成功！\n您已获得%1使用时长").arg(durationText(seconds)))};
}

void HttpServer::send(QTcpSocket *socket, const Reply &reply)
{
    QByteArray head = "HTTP/1.0 " + QByteArray::number(reply.code) + ' ' + reasonOf(reply.code) + "\r\n";
    head += reply.html ? "Content-Type: text/html; charset=utf-8\r\n" : "Content-Type: text/plain; charset=utf-8\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (reply.code == 405)
        head += "Allow: " + reply.allow + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + reply.body);
    m_limits.setUse(socket, ConnectionLimits::Use::Answered);
    socket->disconnectFromHost();
}
