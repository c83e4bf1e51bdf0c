// quvexa-updater: opens the update package's address in the desktop's
// browser. It never downloads or runs anything itself.
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

// Without a browser the address goes to standard error and into a message
// the user can copy it from.
void showAddress(const QUrl &url)
{
    const QString text = QStringLiteral("无法打开浏览器。请复制下面的地址，在浏览器中打开并下载更新：\n%1")
                             .arg(url.toString());
    std::fprintf(stderr, "quvexa-updater: %s\n", text.toUtf8().constData());
    QMessageBox box(QMessageBox::Information, QStringLiteral("软件更新"), text, QMessageBox::Ok);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // QUVEXA_SCREENSHOT_DIR: saves the message and closes it.
    const QString shots = qEnvironmentVariable("QUVEXA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QTimer::singleShot(0, &box, [&box, shots]() {
            box.grab().save(shots + QStringLiteral("/updater-no-browser.png"));
            box.close();
        });
    }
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
