/*
 * Opens eight dialogs, each with the main window at two positions, and checks that each one is
 * centred on the window to within two pixels and has it as transient parent. The data function
 * pairs a dialog's title with a lambda that does the user's action; the test builds a fresh
 * window, moves it, runs the lambda and then finds the dialog by title among the visible top-level
 * windows. That needs a dialog still on screen when the lambda returns. The notice blocks its
 * caller instead, so a timer callback checks it from inside its modal loop.
 */
#include "appstate.h"
#include "cotentwidget.h"
#include "guitestsupport.h"
#include "maincontentwidget.h"
#include "maintitlewidget.h"
#include "mainwidget.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "subtitledocument.h"
#include "srtfixtures.h"
#include "srtlistwidget.h"
#include "subtitleprojectpage.h"
#include "testenv.h"
#include "userdialogs.h"
#include "usersession.h"
#include "videosrtwidget.h"

#include <QApplication>
#include <QLabel>
#include <QMutexLocker>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <functional>

// Every dialog opens over the main window, centred on it and kept above it,
// wherever that window is; none lands at the screen's corner.

namespace {

using Opener = std::function<void(CotentWidget &)>;

// A title bar's button by its style name.
QToolButton *titleButton(QWidget *titleBar, const char *name)
{
    for (auto *button : titleBar->findChildren<QToolButton *>())
        if (button->property("name").toString() == QLatin1String(name))
            return button;
    qFatal("no title button %s", name);
    return nullptr;
}

QWidget *shownWindowTitled(const QString &title)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

void setTimedLines()
{
    {
        // The lock ends with the inner block, before the change is announced, so a slot that
        // answers the announcement can take the mutex itself.
        QMutexLocker lock(&g_srtEntriesMutex);
        g_srtEntries.clear();
        // Lines run 0 to 1.5, 2 to 3.5 and 4 to 5.5, with a gap of 0.5 between neighbours.
        for (int i = 0; i < 3; ++i)
            g_srtEntries.append(entrySeconds(i * 2.0, i * 2.0 + 1.5, QStringLiteral("第%1行").arg(i + 1)));
    }
    subtitleDocument().announceRowsChanged();
}

void verifyOver(const QWidget *dialog, const QWidget *window)
{
    const QPoint off = dialog->frameGeometry().center() - window->frameGeometry().center();
    // The two offsets are added, which leaves room for rounding in the centres: 1,1 passes and 2,1
    // fails.
    QVERIFY2(off.manhattanLength() <= 2, qPrintable(QStringLiteral("off by %1,%2").arg(off.x()).arg(off.y())));
    QVERIFY(dialog->windowHandle());
    QCOMPARE(dialog->windowHandle()->transientParent(), window->windowHandle());
}

} // namespace

// QVariant can hold the std::function only once it is a known metatype; addColumn and QFETCH rely
// on it.
Q_DECLARE_METATYPE(Opener)

class TestDialogPlacement final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void dialogsOpenOverTheMainWindow_data();
    void dialogsOpenOverTheMainWindow();
    void noticeOpensOverTheWindowInThePageStyle();
};

void TestDialogPlacement::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
}

void TestDialogPlacement::cleanup()
{
    // The next row looks for a window by title, often the same one, and would find a dialog left
    // visible here. The test's own window is a local and is already gone when this runs.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!qobject_cast<CotentWidget *>(w))
            w->hide();
    UserSession::instance().setLogin(false);
    g_taskRunning = false;
}

void TestDialogPlacement::dialogsOpenOverTheMainWindow_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QPoint>("windowAt");

    const Opener login = [](CotentWidget &w) {
        w.projectPage()->findChild<QToolButton *>(QStringLiteral("toolButton_login"))->click();
    };
    const Opener exchange = [](CotentWidget &) { emit g_signalProxy->signal_NoticeShowExchangeIvCodeWidget(); };
    const Opener password = [](CotentWidget &) {
        UserSession::instance().setLogin(true);
        emit g_signalProxy->signal_NoticeShowUpdatePwdWidget();
    };
    const Opener record = [](CotentWidget &) { emit g_signalProxy->signal_NoticeShowConsumeRecordWidget(); };
    const Opener exportSubtitles = [](CotentWidget &w) {
        emit g_signalProxy->signal_clickTab(PageEditor, 0);
        setTimedLines();
        titleButton(w.mainWidget()->titleWidget(), "exportsubtitle")->click();
    };
    const Opener overlap = [](CotentWidget &w) {
        emit g_signalProxy->signal_clickTab(PageEditor, 0);
        setTimedLines();
        w.mainWidget()->contentWidget()->srtListWidget()->findChild<QToolButton *>(
            QStringLiteral("toolButton_Process"))->click();
    };
    const Opener margins = [](CotentWidget &w) {
        emit g_signalProxy->signal_clickTab(PageEditor, 0);
        w.mainWidget()->bottomToolWidget()->findChild<QToolButton *>(QStringLiteral("toolButton_margin"))->click();
    };
    // Gives the split command straight to the list for row 1, the line from 2 to 3.5, without a
    // click.
    const Opener split = [](CotentWidget &w) {
        emit g_signalProxy->signal_clickTab(PageEditor, 0);
        setTimedLines();
        w.mainWidget()->contentWidget()->srtListWidget()->slot_noticeCommand(1, QStringLiteral("split"));
    };
    // The title serves as row name and as search key, so it must equal the dialog's window title
    // exactly.
    const struct
    {
        const char *name;
        Opener open;
    } dialogs[] = {{"登录", login},         {"兑换码", exchange}, {"修改密码", password},
                   {"消费记录", record},    {"导出字幕", exportSubtitles}, {"去除重叠", overlap},
                   {"字幕边界时间批量调整", margins}, {"切分时间轴", split}};
    for (const auto &dialog : dialogs) {
        const QString title = QString::fromUtf8(dialog.name);
        QTest::addRow("%s, window at the corner", dialog.name) << dialog.open << title << QPoint(0, 0);
        // A dialog put at fixed screen coordinates could pass with the window in one place, but
        // not in both.
        QTest::addRow("%s, window moved", dialog.name) << dialog.open << title << QPoint(230, 140);
    }
}

void TestDialogPlacement::dialogsOpenOverTheMainWindow()
{
    QFETCH(Opener, open);
    QFETCH(QString, title);
    QFETCH(QPoint, windowAt);
    CotentWidget window(nullptr);
    window.move(windowAt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    open(window);
    QWidget *dialog = shownWindowTitled(title);
    QVERIFY2(dialog, qPrintable(title));
    QVERIFY(dialog != &window);
    verifyOver(dialog, &window);
    // The window manager may put a window without a position anywhere.
    QVERIFY(dialog->testAttribute(Qt::WA_Moved));
}

// A notice asked from a page under a dark style sheet opens over the main
// window in the look every notice has: a light box, not the page's colours.
void TestDialogPlacement::noticeOpensOverTheWindowInThePageStyle()
{
    CotentWidget window(nullptr);
    window.move(120, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *quickStart = window.findChild<VideoSrtWidget *>();
    QVERIFY(quickStart);

    QImage text;
    // notice() comes back only after its dialog is closed, so the checks are queued first and run
    // in its event loop; close() at the end lets the call return.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        verifyOver(dialog, &window);
        auto *tip = dialog->findChild<QLabel *>(QStringLiteral("label_tip"));
        QVERIFY(tip);
        text = dialog->grab(tip->geometry()).toImage();
        dialog->close();
    });
    QtUserDialogs().notice(QStringLiteral("文本文件“空.txt”没有内容，请选择有字幕文稿的文本文件！"), quickStart);

    // Dark letters on white, as in every notice: nearly all of the text's
    // area is light (the page's own colours would make it dark).
    QVERIFY(!text.isNull());
    int light = 0;
    // Each comparison adds 1 or 0. The check below multiplies instead of dividing: in an area of
    // 10000 pixels, more than 7000 must have a lightness over 200.
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x)
            light += text.pixelColor(x, y).lightness() > 200;
    QVERIFY2(light * 10 > text.width() * text.height() * 7,
             qPrintable(QStringLiteral("%1 of %2 light").arg(light).arg(text.width() * text.height())));
}

QTEST_MAIN(TestDialogPlacement)
#include "test_dialogplacement.moc"
