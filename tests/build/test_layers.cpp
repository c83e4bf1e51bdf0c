// The folders of app/ are layers: a file may include headers of its own
// folder and of the layers below it, never of a layer above or of a sibling.
// The build enforces this through private include paths; this test names the
// offending include when someone adds one anyway.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Layer
{
    const char *folder;  // below app/
    const char *layer;   // folders of one layer may include each other
    int level;
};

// engine and audio are one layer; the three pages are siblings.
const Layer kLayers[] = {
    {"engine", "engine", 0}, {"audio", "engine", 0},
    {"shell/common", "common", 1},
    {"editor", "editor", 2}, {"account", "account", 2}, {"batch", "batch", 2},
    {"shell", "shell", 3},
};

QString appFolder()
{
    return QStringLiteral(QUVEXA_SOURCE_DIR "/app/");
}

// The layer folder a file belongs to: the longest listed folder holding it.
QString layerOf(const QString &relativePath)
{
    QString best;
    for (const Layer &layer : kLayers) {
        const QString folder = QString::fromLatin1(layer.folder) + QLatin1Char('/');
        if (relativePath.startsWith(folder) && folder.size() > best.size())
            best = folder;
    }
    best.chop(1);
    return best;
}

const Layer &layerEntry(const QString &folder)
{
    for (const Layer &layer : kLayers)
        if (folder == QLatin1String(layer.folder))
            return layer;
    return kLayers[0];
}

} // namespace

class TestLayers final : public QObject
{
    Q_OBJECT

private slots:
    void noIncludeRunsUpOrSideways()
    {
        QHash<QString, QString> headerFolder;  // header name -> its layer folder
        QStringList sources;
        QDirIterator it(appFolder(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(appFolder().size());
            const QString folder = layerOf(relative);
            if (folder.isEmpty())
                continue;
            sources << relative;
            if (path.endsWith(QLatin1String(".h"))) {
                const QString name = QFileInfo(path).fileName();
                QVERIFY2(!headerFolder.contains(name), qPrintable(QStringLiteral("two headers named ") + name));
                headerFolder.insert(name, folder);
            }
        }
        QVERIFY(sources.size() > 100);

        const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
        QStringList offending;
        for (const QString &relative : qAsConst(sources)) {
            QFile file(appFolder() + relative);
            QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
            const Layer &own = layerEntry(layerOf(relative));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (const QString &line : lines) {
                const QRegularExpressionMatch m = include.match(line);
                if (!m.hasMatch())
                    continue;
                const QString target = headerFolder.value(QFileInfo(m.captured(1)).fileName());
                if (target.isEmpty())
                    continue;
                const Layer &other = layerEntry(target);
                if (qstrcmp(other.layer, own.layer) != 0 && other.level >= own.level)
                    offending << relative + QStringLiteral(" includes ") + m.captured(1)
                            + QStringLiteral(" (") + target + QLatin1Char(')');
            }
        }
        QVERIFY2(offending.isEmpty(), qPrintable(offending.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "test_layers.moc"
