// quvexa-updater: opens the update package's address in the desktop's
// browser. It never downloads or runs anything itself.
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: quvexa-updater <package address>\n");
        return 2;
    }
    const QUrl url(args.at(1), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        std::fprintf(stderr, "quvexa-updater: not an http or https address\n");
        return 1;
    }
    return QDesktopServices::openUrl(url) ? 0 : 1;
}
