/*
 * Drives VideoSelectWidget by drag, drop and click, and checks which paths come out through
 * signal_SelectMediafile on g_signalProxy and which message boxes FakeDialogs records. The
 * table-driven tests cover accepted formats, refused names and the file dialog; one more follows
 * g_mediaPath and g_currentProjectPath across two drops. g_folderPath and its stored setting are
 * shared by all tests, so init() puts both back before each row.
 */
#include "appstate.h"
#include "clicklabel.h"
#include "fakedialogs.h"
#include "filefilters.h"
#include "guitestsupport.h"
#include "settings.h"
#include "signalproxy.h"
#include "testenv.h"
#include "videoselectwidget.h"
#include "videowidget.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// Takes the first argument of each recorded emission in order, so a comparison checks number,
// order and paths at once.
QStringList announced(const QSignalSpy &spy)
{
    QStringList files;
    for (const QList<QVariant> &args : spy)
        files << args.at(0).toString();
    return files;
}

// QVERIFY returns from this helper only: a failed open marks the test as failed, but the caller
// runs on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestDropZone final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void dragNeedsUriList_data();
    void dragNeedsUriList();
    void drop_data();
    void drop();
    void otherMediaForgetsProject();
    void clickToOpen_data();
    void clickToOpen();

private:
    QTemporaryDir m_root;
};

void TestDropZone::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    QVERIFY(m_root.isValid());
}

void TestDropZone::init()
{
    // clickToOpen() leaves both copies on a subfolder, while drop() and the next click row expect
    // the root again.
    g_folderPath = m_root.path();
    setConfigValue(QStringLiteral("/BaseSet/FolderPath"), g_folderPath);
}

void TestDropZone::dragNeedsUriList_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("uri list") << "text/uri-list" << true;
    QTest::addRow("plain text") << "text/plain" << false;
}

void TestDropZone::dragNeedsUriList()
{
    QFETCH(QString, format);
    QFETCH(bool, accepted);
    VideoSelectWidget zone(nullptr);
    QMimeData data;
    // Both rows carry the same bytes, so only the MIME type can decide the outcome.
    data.setData(format, "file:///tmp/a.mp4\r\n");
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&zone, &event);
    QCOMPARE(event.isAccepted(), accepted);
    // Checked in the refused row too: the refusal must come from the format, not from drops being
    // switched off.
    QVERIFY(zone.acceptDrops());
}

void TestDropZone::drop_data()
{
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("messages");
    const QString bad = QStringLiteral("非法的文件名!");
    QTest::addRow("two files") << QStringList{"/m/a.b.mp4", "/m/讲座 一.wav"}
                               << QStringList{"/m/a.b.mp4", "/m/讲座 一.wav"} << QStringList();
    // Nothing stands before the first dot here, nor in the next row. "lecture.v2:final.mp4" has
    // "lecture" there, and its later colon is accepted.
    QTest::addRow("empty base name") << QStringList{"/m/.mp4"} << QStringList() << QStringList{bad};
    QTest::addRow("leading dot") << QStringList{"/m/.x.mp4"} << QStringList() << QStringList{bad};
    QTest::addRow("colon after the first dot") << QStringList{"/m/lecture.v2:final.mp4"}
                                               << QStringList{"/m/lecture.v2:final.mp4"} << QStringList();
    // Files are taken in order: ok.mp4 is announced, bad|name.mp4 brings the one box, and late.mp4
    // gets neither signal nor box.
    QTest::addRow("second fails, third ignored")
        << QStringList{"/m/ok.mp4", "/m/bad|name.mp4", "/m/late.mp4"} << QStringList{"/m/ok.mp4"} << QStringList{bad};
    // An address that is no local file is passed over without a box, and the files after it still
    // count.
    QTest::addRow("web address skipped") << QStringList{"https://example.com/v.mp4", "/m/v.mkv"}
                                         << QStringList{"/m/v.mkv"} << QStringList();
    // Characters the local code page cannot hold do not survive the round trip.
    QTest::addRow("outside the code page") << QStringList{QStringLiteral("/m/\U0001F600.mp4")} << QStringList()
                                           << QStringList{bad};
}

void TestDropZone::drop()
{
    QFETCH(QStringList, urls);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, messages);
    VideoSelectWidget zone(nullptr);
    QSignalSpy spy(g_signalProxy, &SignalProxy::signal_SelectMediafile);
    FakeDialogs dialogs;
    QMimeData data;
    QList<QUrl> list;
    // Only entries starting with "/" become file URLs; the https entry must stay a web address for
    // its row to mean anything.
    for (const QString &u : qAsConst(urls))
        list << (u.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(u) : QUrl(u));
    data.setUrls(list);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&zone, &enter);
    // QApplication hands a drop to the widget that accepted the drag enter before it, so this step
    // cannot be left out.
    QVERIFY(enter.isAccepted());
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&zone, &event);

    QCOMPARE(announced(spy), expected);
    QCOMPARE(dialogs.questionTexts(), messages);
    for (const AskedDialog &asked : qAsConst(dialogs.asked))
        QCOMPARE(asked.caption, QStringLiteral("提示"));
    // Unlike the file dialog, a drop leaves the remembered folder alone.
    QCOMPARE(g_folderPath, m_root.path());
}

void TestDropZone::otherMediaForgetsProject()
{
    VideoWidget player(nullptr);
    VideoSelectWidget zone(nullptr);
    auto dropFile = [&zone](const QString &path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&zone, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&zone, &event);
    };
    // The order of the drops matters: old.mp4 equals g_mediaPath and keeps the project, then
    // new.mp4 replaces the media and clears it.
    g_mediaPath = QStringLiteral("/m/old.mp4");
    g_currentProjectPath = QStringLiteral("/m/old.qvpro");
    dropFile(QStringLiteral("/m/old.mp4"));
    QCOMPARE(g_currentProjectPath, QStringLiteral("/m/old.qvpro"));
    dropFile(QStringLiteral("/m/new.mp4"));
    QCOMPARE(g_mediaPath, QStringLiteral("/m/new.mp4"));
    QVERIFY(g_currentProjectPath.isEmpty());  // "save" must not overwrite the old project
}

void TestDropZone::clickToOpen_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("folderStored");
    QTest::addRow("valid file") << "视频/lecture.mp4" << true << true;
    // The file exists and is chosen, so its folder is remembered although the name is refused.
    QTest::addRow("refused name, folder still stored") << "视频/.wav" << false << true;
    QTest::addRow("cancelled") << "" << false << false;
}

void TestDropZone::clickToOpen()
{
    QFETCH(QString, answer);
    QFETCH(bool, announced);
    QFETCH(bool, folderStored);
    const QString folder = m_root.filePath(QStringLiteral("视频"));
    QVERIFY(QDir().mkpath(folder));
    // A cancelled dialog is an empty string. Joining "" to the root would give a folder path
    // instead.
    const QString chosen = answer.isEmpty() ? QString() : m_root.filePath(answer);
    if (!chosen.isEmpty())
        touch(chosen);
    VideoSelectWidget zone(nullptr);
    zone.show();
    QSignalSpy spy(g_signalProxy, &SignalProxy::signal_SelectMediafile);
    FakeDialogs dialogs({chosen});

    auto *label = zone.findChild<ClickLabel *>(QStringLiteral("label_drag"));
    QVERIFY(label);
    QVERIFY(!label->hoverStyleEnabled());
    QTest::mouseClick(label, Qt::LeftButton);

    QCOMPARE(dialogs.count(QStringLiteral("openFile")), 1);
    const AskedDialog &seen = dialogs.asked[0];
    QCOMPARE(seen.kind, QStringLiteral("openFile"));
    QCOMPARE(seen.caption, QStringLiteral("打开音视频文件"));
    QCOMPARE(seen.start, m_root.path());
    QCOMPARE(seen.filter, mediaFileFilter());
    QCOMPARE(spy.count(), announced ? 1 : 0);
    if (announced)
        QCOMPARE(spy.at(0).at(0).toString(), chosen);
    // The condition groups as (announced || chosen.isEmpty()) ? 0 : 1. For "视频/.wav" both parts
    // are false, so one box is expected; cancelling brings none.
    QCOMPARE(dialogs.questionTexts().size(), announced || chosen.isEmpty() ? 0 : 1);
    const QString expectedFolder = folderStored ? folder : m_root.path();
    QCOMPARE(g_folderPath, expectedFolder);
    // The global and the stored setting must agree, whether the folder changed or not.
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/FolderPath")), expectedFolder);
}

QTEST_MAIN(TestDropZone)
#include "test_dropzone.moc"
