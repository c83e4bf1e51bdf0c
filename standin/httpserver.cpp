#include "httpserver.h"

#include "accountstore.h"
#include "requestlog.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

const int kMaxRequest = 8 * 1024;
const int kIdleMs = 10 * 1000;

QByteArray reasonOf(int code)
{
    switch (code) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    default: return "Internal Server Error";
    }
}

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

} // namespace

HttpServer::HttpServer(AccountStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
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
        m_requests.insert(socket, {});
        auto *idle = new QTimer(socket);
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
}

void HttpServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_requests.find(socket);
    if (it == m_requests.end())
        return;  // answered already; ignore the rest
    it.value() += socket->readAll();
    QByteArray &request = it.value();
    const int end = request.indexOf("\r\n\r\n") >= 0 ? request.indexOf("\r\n\r\n") : request.indexOf("\n\n");
    if (end < 0 || end > kMaxRequest) {
        if (request.size() > kMaxRequest) {
            logRequest(QStringLiteral("%1 http request too large").arg(socket->peerAddress().toString()));
            m_requests.erase(it);
            send(socket, Reply{431, utf8(QStringLiteral("请求过大"))});
        }
        return;
    }
    const QList<QByteArray> words = request.left(request.indexOf('\n')).trimmed().split(' ');
    m_requests.erase(it);
    QString logText;
    const Reply reply = words.size() == 3 ? answer(words[0], words[1], &logText)
                                          : Reply{400, utf8(QStringLiteral("请求格式错误"))};
    logRequest(QStringLiteral("%1 http %2 %3")
                   .arg(socket->peerAddress().toString(), logText.isEmpty() ? QStringLiteral("-") : logText)
                   .arg(reply.code));
    send(socket, reply);
}

HttpServer::Reply HttpServer::answer(const QByteArray &method, const QByteArray &target, QString *logText)
{
    const int mark = target.indexOf('?');
    const QByteArray path = mark < 0 ? target : target.left(mark);
    const QByteArray query = mark < 0 ? QByteArray() : target.mid(mark + 1);
    // The path is logged, never the query: it carries the redemption code.
    *logText = QString::fromLatin1(method + ' ' + path.left(200));
    if (method != "GET")
        return Reply{405, utf8(QStringLiteral("只支持 GET"))};
    if (path == "/codeWebService/interfaceDoCharge.vantor")
        return redeem(query, logText);
    if (path == "/Quvexa/update/version2.0.ini")
        return Reply{200, utf8(QStringLiteral("version=%1\nurl=%2\n").arg(m_updateVersion, m_updateUrl))};
    return Reply{404, utf8(QStringLiteral("没有这个文件"))};
}

HttpServer::Reply HttpServer::redeem(const QByteArray &query, QString *logText)
{
    QByteArray id;
    bool found = false;
    for (const QByteArray &pair : query.split('&')) {
        if (pair.startsWith("id=")) {
            id = pair.mid(3);
            found = true;
            break;
        }
    }
    const int comma = id.indexOf(',');
    if (!found || comma < 0)
        return Reply{400, utf8(QStringLiteral("兑换失败：请求格式错误"))};
    // Each side is percent-encoded on its own; the comma between stays plain.
    const QString user = QString::fromUtf8(QByteArray::fromPercentEncoding(id.left(comma)));
    const QString code = QString::fromUtf8(QByteArray::fromPercentEncoding(id.mid(comma + 1))).trimmed();
    qint64 seconds = 0;
    const AccountStore::Redeem result = m_store.redeemCode(user, code, &seconds);
    *logText += QStringLiteral(" user=%1 result=%2").arg(user.isEmpty() ? QStringLiteral("-") : user).arg(int(result));
    switch (result) {
    case AccountStore::Redeem::UnknownUser:
        return Reply{200, utf8(QStringLiteral("兑换失败：用户不存在"))};
    case AccountStore::Redeem::UnknownCode:
        return Reply{200, utf8(QStringLiteral("兑换失败：兑换码无效"))};
    case AccountStore::Redeem::AlreadyUsed:
        return Reply{200, utf8(QStringLiteral("兑换失败：兑换码已被使用"))};
    case AccountStore::Redeem::Done:
        break;
    }
    QString error;
    if (!m_store.save(&error)) {
        logRequest(QStringLiteral("error: cannot save %1: %2").arg(m_store.filePath(), error));
        return Reply{500, utf8(QStringLiteral("兑换失败：服务内部错误"))};
    }
    return Reply{200, utf8(QStringLiteral("兑换成功！\n您已获得%1使用时长").arg(durationText(seconds)))};
}

void HttpServer::send(QTcpSocket *socket, const Reply &reply)
{
    QByteArray head = "HTTP/1.0 " + QByteArray::number(reply.code) + ' ' + reasonOf(reply.code) + "\r\n";
    head += "Content-Type: text/plain; charset=utf-8\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (reply.code == 405)
        head += "Allow: GET\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + reply.body);
    socket->disconnectFromHost();
}
