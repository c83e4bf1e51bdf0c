/*
 * Checks that the images and style sheets the application refers to can be loaded from its
 * compiled-in resources. One test scans the source tree for paths written out in full, and the
 * other lists names assembled at run time, which such a scan can't find. The scan reads
 * QUVEXA_SOURCE_DIR while the test runs, so the sources must be present there.
 */
#include "guitestsupport.h"

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Resource paths written literally in the sources, forms and style sheets.
QSet<QString> collectResourcePaths()
{
    // A name such as volume_%1.png does not match, because the percent sign is outside the allowed
    // characters.
    static const QRegularExpression literal(
        QStringLiteral("(?:qrc)?:/?(?:image|qss)/[A-Za-z0-9_./\\-]+\\.(?:png|gif|qss)"));
    // The set folds repeated uses of a path into one test row.
    QSet<QString> paths;
    QDirIterator it(QStringLiteral(QUVEXA_SOURCE_DIR "/app"),
                    {"*.cpp", "*.h", "*.ui", "*.qss"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = literal.globalMatch(text);
        while (matches.hasNext()) {
            QString path = matches.next().captured(0);
            // QFile opens ":/image/a.png" but not the URL form "qrc:/image/a.png", so the first
            // three characters go.
            if (path.startsWith(QLatin1String("qrc")))
                path.remove(0, 3);
            paths.insert(path);
        }
    }
    return paths;
}

} // namespace

class TestResources final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { failOnConnectWarnings(); }
    void everyUsedPathLoads_data();
    void everyUsedPathLoads();
    void builtNamesLoad_data();
    void builtNamesLoad();
};

void TestResources::everyUsedPathLoads_data()
{
    QTest::addColumn<QString>("path");
    const QSet<QString> paths = collectResourcePaths();
    // These two checks catch a wrong folder or a broken pattern, which would otherwise leave few
    // or no rows and let the test pass.
    QVERIFY(paths.contains(QStringLiteral(":qss/StyleSheet.qss")));
    QVERIFY(paths.size() > 20);
    for (const QString &path : paths)
        QTest::addRow("%s", qPrintable(path)) << path;
}

void TestResources::everyUsedPathLoads()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    QVERIFY(file.size() > 0);
    // PNG files are decoded as well; the other types only have to open and hold data.
    if (path.endsWith(QLatin1String(".png"))) {
        QImageReader reader(path);
        QVERIFY2(!reader.read().isNull(), qPrintable(reader.errorString()));
    }
}

void TestResources::builtNamesLoad_data()
{
    // Names put together at run time (tab images, volume levels), with the sizes
    // of the buttons that show them.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    const char *const tabs[] = {"one", "two", "three", "four"};
    for (int n = 0; n < 4; ++n) {
        // The fourth tab, n == 3, has a wider and slightly lower image than the other three.
        const QSize size = n == 3 ? QSize(55, 37) : QSize(27, 38);
        for (const char *state : {"normal", "hover"}) {
            const QString path = QStringLiteral(":/image/bottom/%1_%2.png").arg(tabs[n]).arg(state);
            QTest::addRow("%s", qPrintable(path)) << path << size;
        }
    }
    for (int level = 0; level <= 5; ++level) {
        const QString path = QStringLiteral(":/image/main/volume_%1.png").arg(level);
        QTest::addRow("%s", qPrintable(path)) << path << QSize(32, 32);
    }
}

void TestResources::builtNamesLoad()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    // An image that fails to load is null and has size 0x0, so this comparison covers loading too.
    QCOMPARE(image.size(), size);
}

QTEST_MAIN(TestResources)
#include "test_resources.moc"
