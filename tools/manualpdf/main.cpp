// Lays out the user manual's HTML source as a PDF with the CJK font embedded.
// Usage: quvexa-manualpdf SOURCE.html OUTPUT.pdf

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace {

// Both the installed-font check and the document's default font use this name, so the check covers
// the font the layout asks for.
const char kFamily[] = "WenQuanYi Micro Hei";

// Returns the exit code, so main can report and leave in one statement.
int fail(const QString &message)
{
    std::fprintf(stderr, "quvexa-manualpdf: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: quvexa-manualpdf SOURCE.html OUTPUT.pdf"));
    const QString sourcePath = args.at(1);
    const QString outputPath = args.at(2);

    // Without the font every Chinese character would come out as a box.
    if (!QFontDatabase().families().contains(QLatin1String(kFamily)))
        return fail(QStringLiteral("font \"%1\" is not installed").arg(QLatin1String(kFamily)));

    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(sourcePath));

    QTextDocument document;
    document.setDefaultFont(QFont(QLatin1String(kFamily), 11));
    // Relative image and style names resolve against this URL, so it is set before the HTML is
    // parsed. The trailing slash marks the last part as a folder: from /m/ the name a.png becomes
    // /m/a.png, while from /m it would become /a.png.
    document.setMetaInformation(QTextDocument::DocumentUrl,
                                QUrl::fromLocalFile(QFileInfo(sourcePath).absolutePath() + QLatin1Char('/')).toString());
    document.setHtml(QString::fromUtf8(source.readAll()));

    QPdfWriter writer(outputPath);
    // The title comes from the parsed HTML, so this has to follow setHtml.
    writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
    writer.setCreator(QStringLiteral("Quvexa"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
    document.print(&writer);
    // print() returns no status, so the file itself is the test. A missing file also has size 0.
    if (!QFileInfo(outputPath).size()) {
        QFile::remove(outputPath);
        return fail(QStringLiteral("cannot write %1").arg(outputPath));
    }
    return 0;
}
