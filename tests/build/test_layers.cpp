// The folders of app/ are layers: a file may include headers of its own
// folder and of the layers below it, never of a layer above or of a sibling.
// The include paths are public, so the build only refuses a header of a
// target that is not linked; audio and engine share one target, and a link
// added by mistake opens a way up. This test reads every include of app/ and
// names each that runs up or sideways: among others, audio never includes
// engine.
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

// audio lies below engine (one target); the three pages are siblings.
const Layer kLayers[] = {
    {"audio", "audio", 0},
    {"engine", "engine", 1},
    {"shell/common", "common", 2},
    {"editor", "editor", 3}, {"account", "account", 3}, {"batch", "batch", 3},
    {"shell", "shell", 4},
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
