#include "accountstore.h"
#include "httpserver.h"
#include "requestlog.h"
#include "serviceserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "quvexa-standin: %s\n", qPrintable(message));
    return 1;
}

// NAME:PASSWORD[:SECONDS]; the password may not hold a colon when seconds follow.
bool addUserOption(AccountStore &store, const QString &option, QString *error)
{
    const int first = option.indexOf(QLatin1Char(':'));
    if (first <= 0) {
        *error = QStringLiteral("account wanted as NAME:PASSWORD[:SECONDS]");
        return false;
    }
    const QString name = option.left(first);
    QString password = option.mid(first + 1);
    qint64 seconds = 0;
    const int last = password.lastIndexOf(QLatin1Char(':'));
    if (last >= 0) {
        bool ok = false;
        seconds = password.mid(last + 1).toLongLong(&ok);
        if (!ok || seconds < 0) {
            *error = QStringLiteral("bad seconds for account %1").arg(name);
            return false;
        }
        password = password.left(last);
    }
    if (password.isEmpty()) {
        *error = QStringLiteral("account %1 has an empty password").arg(name);
        return false;
    }
    if (!AccountStore::isUsableName(name) || password.size() > AccountStore::MaxPasswordLength) {
        *error = QStringLiteral("account names hold at most %1 characters, passwords %2")
                     .arg(AccountStore::MaxNameLength)
                     .arg(AccountStore::MaxPasswordLength);
        return false;
    }
    if (store.hasUser(name))
        return true;
    if (!store.addUser(name, AccountStore::digestOfPassword(password), seconds)) {
        *error = QStringLiteral("cannot store account ") + name + QStringLiteral(": ") + store.lastError();
        return false;
    }
    logRequest(QStringLiteral("account ") + name + QStringLiteral(" created with ") + QString::number(seconds)
               + QStringLiteral(" s"));
    return true;
}

bool addUsersFile(AccountStore &store, const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // readAll, not a line loop: the file may be a pipe that has nothing buffered yet.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')) && !addUserOption(store, line, error))
            return false;
    }
    return true;
}

bool addCodeOption(AccountStore &store, const QString &option, QString *error)
{
    const int colon = option.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const qint64 seconds = colon > 0 ? option.mid(colon + 1).toLongLong(&ok) : 0;
    if (!ok || seconds <= 0) {
        *error = QStringLiteral("code wanted as CODE:SECONDS");
        return false;
    }
    if (!AccountStore::isUsableCode(option.left(colon))) {
        *error = QStringLiteral("codes hold at most %1 characters").arg(AccountStore::MaxCodeLength);
        return false;
    }
    if (!store.hasCode(option.left(colon)) && !store.addCode(option.left(colon), seconds)) {
        *error = QStringLiteral("cannot store code: ") + store.lastError();
        return false;
    }
    return true;
}

bool portOption(const QCommandLineParser &parser, const QString &name, quint16 *port)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 0 || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quvexa-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local stand-in for the Quvexa recognition and account service, the code redemption "
        "endpoint and the update file."));
    parser.addHelpOption();
    const QString defaultData =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quvexa-standin");
    parser.addOptions({
        {QStringLiteral("host"), QStringLiteral("Address to listen on."), QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), QStringLiteral("Service port (0 picks a free one)."), QStringLiteral("PORT"), QStringLiteral("30000")},
        {QStringLiteral("http-port"), QStringLiteral("Port of the web pages: redemption, registration, payment note and update file (0 picks a free one)."), QStringLiteral("PORT"), QStringLiteral("9080")},
        {QStringLiteral("data"), QStringLiteral("Data folder."), QStringLiteral("DIR"), defaultData},
        {QStringLiteral("add-user"), QStringLiteral("Create an account unless it exists."), QStringLiteral("NAME:PASSWORD[:SECONDS]")},
        {QStringLiteral("users"), QStringLiteral("Create the accounts listed in a file, one NAME:PASSWORD[:SECONDS] a line."), QStringLiteral("FILE")},
        {QStringLiteral("add-code"), QStringLiteral("Add a redemption code unless it exists."), QStringLiteral("CODE:SECONDS")},
        {QStringLiteral("signup-seconds"), QStringLiteral("Service time given to accounts registered over the protocol."), QStringLiteral("SECONDS"), QStringLiteral("0")},
        {QStringLiteral("update-version"), QStringLiteral("Version offered by the update file."), QStringLiteral("VERSION"), QStringLiteral("311")},
        {QStringLiteral("update-url"), QStringLiteral("Package address offered by the update file."), QStringLiteral("URL"), QString()},
        {QStringLiteral("job-delay"), QStringLiteral("Milliseconds between the progress packets of a job."), QStringLiteral("MS"), QStringLiteral("200")},
    });
    parser.process(app);

    QHostAddress host;
    quint16 port = 0, httpPort = 0;
    if (!host.setAddress(parser.value(QStringLiteral("host"))))
        return fail(QStringLiteral("bad --host"));
    if (!portOption(parser, QStringLiteral("port"), &port) || !portOption(parser, QStringLiteral("http-port"), &httpPort))
        return fail(QStringLiteral("bad port"));
    bool ok = false;
    const qint64 signupSeconds = parser.value(QStringLiteral("signup-seconds")).toLongLong(&ok);
    if (!ok || signupSeconds < 0)
        return fail(QStringLiteral("bad --signup-seconds"));
    const int jobDelay = parser.value(QStringLiteral("job-delay")).toInt(&ok);
    if (!ok || jobDelay < 0)
        return fail(QStringLiteral("bad --job-delay"));

    AccountStore store;
    QString error;
    if (!store.load(parser.value(QStringLiteral("data")), &error))
        return fail(error);
    for (const QString &file : parser.values(QStringLiteral("users"))) {
        if (!addUsersFile(store, file, &error))
            return fail(error);
    }
    for (const QString &option : parser.values(QStringLiteral("add-user"))) {
        if (!addUserOption(store, option, &error))
            return fail(error);
    }
    for (const QString &option : parser.values(QStringLiteral("add-code"))) {
        if (!addCodeOption(store, option, &error))
            return fail(error);
    }

    if (!host.isLoopback())
        logRequest(QStringLiteral("warning: listening on %1, not loopback; password digests travel unencrypted")
                       .arg(host.toString()));
    ServiceServer service(store);
    service.setJobDelay(jobDelay);
    service.setSignupSeconds(signupSeconds);
    if (!service.listen(host, port))
        return fail(QStringLiteral("cannot listen on port %1: %2").arg(port).arg(service.errorString()));
    HttpServer http(store, service.commands());
    http.setUpdate(parser.value(QStringLiteral("update-version")), parser.value(QStringLiteral("update-url")));
    if (!http.listen(host, httpPort))
        return fail(QStringLiteral("cannot listen on port %1: %2").arg(httpPort).arg(http.errorString()));

    std::printf("listening %s %u %u\n", qPrintable(host.toString()), unsigned(service.port()), unsigned(http.port()));
    std::fflush(stdout);
    return app.exec();
}
