// quvexa-updater: opens the update package's address in the desktop's
// browser. It never downloads or runs anything itself.
#include "addressbox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <cstdio>

namespace {

// Without a browser the address goes to standard error and into a message
// the user can copy it from.
void showAddress(const QUrl &url)
{
    std::fprintf(stderr, "quvexa-updater: %s\n", AddressBox::text(url).toUtf8().constData());
    AddressBox box(url);
    box.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
    if (QDesktopServices::openUrl(url))
        return 0;
    showAddress(url);
    return 1;
}
