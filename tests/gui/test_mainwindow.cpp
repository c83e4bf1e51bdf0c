/*
 * Checks the main window as a whole: its four stacked pages, the tabs that choose them, dragging,
 * and the tool box that floats over the waveform. Apart from the first, the tests show a fresh
 * CotentWidget, drive it with signals on the shared g_signalProxy or with clicks, and then compare
 * page index, tab style or positions. The data functions hold the cases, while selectedTab and
 * prefilledSource turn widget state into values that can be compared. Tabs count from 1, the stack
 * from 0.
 */
#include "appstate.h"
#include "convertvideowidget.h"
#include "cotentwidget.h"
#include "guitestsupport.h"
#include "audiowavewidget.h"
#include "maincontentwidget.h"
#include "maintitlewidget.h"
#include "mainwidget.h"
#include "signalproxy.h"
#include "statuswidget.h"
#include "subtitleprojectpage.h"
#include "taskmanagewidget.h"
#include "testenv.h"

#include <QLineEdit>
#include <QStackedLayout>
#include <QToolButton>
#include <QtTest>

class TestMainWindow final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        failOnConnectWarnings();
        initTestFolders();
    }
    void startsOnTheStartPage();
    void switchPages_data();
    void switchPages();
    void tabButtonsSwitchPages_data();
    void tabButtonsSwitchPages();
    void dragMovesWindowAndToolBox_data();
    void dragMovesWindowAndToolBox();
    void toolBoxFollowsTheWaveform_data();
    void toolBoxFollowsTheWaveform();

private:
    static int selectedTab(const CotentWidget &window);
    // Reads the source field of the conversion page. The switching tests use it to tell a plain
    // page change, which leaves the field empty, from one that also loads the project.
    static QString prefilledSource(const CotentWidget &window)
    {
        return window.convertVideoWidget()->findChild<QLineEdit *>(QStringLiteral("lineEdit_Source"))->text();
    }
};

// Returns the one tab drawn as selected, 0 for none, -1 for several and -2 if a tab carries
// neither of its two expected styles. Selection is read from the style sheet alone. A third
// selected tab can't turn -1 back into a tab number, because -1 counts as true in the condition:
// with tabs 1, 2 and 3 selected the value goes 1, -1, -1.
int TestMainWindow::selectedTab(const CotentWidget &window)
{
    int selected = 0;
    for (int n = 1; n <= 4; ++n) {
        const QString style = window.statusWidget()->tabButton(n)->styleSheet();
        if (style == StatusWidget::tabStyle(n, true))
            selected = selected ? -1 : n;
        else if (style != StatusWidget::tabStyle(n, false))
            return -2;
    }
    return selected;
}

void TestMainWindow::startsOnTheStartPage()
{
    CotentWidget window(nullptr);
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window.size(), QSize(1280, 720));
    QCOMPARE(window.pageStack()->count(), 4);
    QCOMPARE(window.pageStack()->currentWidget(), window.projectPage());
    QCOMPARE(window.pageStack()->widget(1), window.mainWidget());
    QCOMPARE(window.pageStack()->widget(2), window.convertVideoWidget());
    QCOMPARE(window.pageStack()->widget(3), window.taskManageWidget());
    // The casts give the list a single element type, as the pages are of different classes.
    for (QWidget *page : {static_cast<QWidget *>(window.projectPage()), static_cast<QWidget *>(window.mainWidget()),
                          static_cast<QWidget *>(window.convertVideoWidget()),
                          static_cast<QWidget *>(window.taskManageWidget())})
        QCOMPARE(page->parentWidget(), &window);
    QCOMPARE(selectedTab(window), 1);
    QCOMPARE(window.statusWidget()->height(), 55);
}

void TestMainWindow::switchPages_data()
{
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("index"); // -1: the one-argument form
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("toolBox");
    QTest::addColumn<int>("projectLoads");
    // Every row starts on the editing page with its tool box shown.
    QTest::addRow("2, one argument") << 2 << -1 << 2 << true << 0;
    QTest::addRow("2, 0") << 2 << 0 << 2 << true << 0;
    QTest::addRow("1, one argument") << 1 << -1 << 1 << false << 0;
    QTest::addRow("3, 0") << 3 << 0 << 3 << false << 0;
    QTest::addRow("3, 1 (encode button)") << 3 << 1 << 3 << false << 1;
    QTest::addRow("4, 0") << 4 << 0 << 4 << false << 0;
    // Numbers outside 1 to 4 keep page 2 and its tab current but still hide the tool box, hence
    // page 2 with toolBox false.
    QTest::addRow("5, 0 changes no page") << 5 << 0 << 2 << false << 0;
    QTest::addRow("0, 0 changes no page") << 0 << 0 << 2 << false << 0;
}

void TestMainWindow::switchPages()
{
    QFETCH(int, num);
    QFETCH(int, index);
    QFETCH(int, page);
    QFETCH(bool, toolBox);
    QFETCH(int, projectLoads);
    // A saved project: prefilling fills the source without asking anything.
    g_mediaPath = QStringLiteral("/media/clip.mp4");
    g_exportSrtPath = QStringLiteral("/media/clip.srt");
    CotentWidget window(nullptr);
    window.show();
    emit g_signalProxy->signal_clickTab(2);
    QVERIFY(window.mainWidget()->bottomToolWidget()->isVisible());

    // A negative index leaves the second argument out, so that the signal's default applies; the
    // two rows for page 2 expect the same result from both forms.
    if (index < 0)
        emit g_signalProxy->signal_clickTab(num);
    else
        emit g_signalProxy->signal_clickTab(num, index);
    QCOMPARE(window.pageStack()->currentIndex(), page - 1);
    QCOMPARE(selectedTab(window), page);
    QCOMPARE(window.mainWidget()->bottomToolWidget()->isVisible(), toolBox);
    // The media path is set for all rows, so an empty field shows that the row loaded nothing;
    // just page 3 with index 1 fills it.
    QCOMPARE(prefilledSource(window), projectLoads ? g_mediaPath : QString());
}

void TestMainWindow::tabButtonsSwitchPages_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::addRow("tab 4") << "toolButton_Tab4" << 4;
    QTest::addRow("tab 2") << "toolButton_Tab2" << 2;
    QTest::addRow("tab 3") << "toolButton_Tab3" << 3;
    QTest::addRow("tab 1") << "toolButton_Tab1" << 1;
}

void TestMainWindow::tabButtonsSwitchPages()
{
    QFETCH(QString, button);
    QFETCH(int, page);
    CotentWidget window(nullptr);
    window.show();
    // Begins on another page, since a click on the tab already open would prove nothing: page 4
    // for tab 1, otherwise page 1.
    emit g_signalProxy->signal_clickTab(page == 1 ? 4 : 1);
    QTest::mouseClick(window.findChild<QToolButton *>(button), Qt::LeftButton);
    QCOMPARE(window.pageStack()->currentIndex(), page - 1);
    QCOMPARE(selectedTab(window), page);
    QCOMPARE(prefilledSource(window), QString());
}

void TestMainWindow::dragMovesWindowAndToolBox_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QPoint>("offset");
    QTest::addRow("start page, right down") << 1 << QPoint(15, 30);
    QTest::addRow("editing page, left up") << 2 << QPoint(-40, -5);
    QTest::addRow("task page, zero") << 4 << QPoint(0, 0);
}

void TestMainWindow::dragMovesWindowAndToolBox()
{
    QFETCH(int, page);
    QFETCH(QPoint, offset);
    CotentWidget window(nullptr);
    window.move(100, 80);
    window.show();
    QWidget *toolBox = window.mainWidget()->bottomToolWidget();
    emit g_signalProxy->signal_clickTab(page);
    const QPoint windowStart = window.pos();
    const QPoint toolStart = toolBox->pos();
    // Sent twice to show that an offset counts from the current position: (15, 30) has to end 30
    // to the right and 60 down. The start page row asks this of the tool box too, although
    // switchPages expects it hidden there.
    emit g_signalProxy->signal_moveWidget(offset.x(), offset.y());
    emit g_signalProxy->signal_moveWidget(offset.x(), offset.y());
    QCOMPARE(window.pos(), windowStart + 2 * offset);
    QCOMPARE(toolBox->pos(), toolStart + 2 * offset);
}

// The tool box is a window of its own; it stays at the waveform's lower right
// corner, over the waveform and off the ruler, however the window moved.
void TestMainWindow::toolBoxFollowsTheWaveform_data()
{
    QTest::addColumn<QString>("steps");  // d: title-bar drag, w: window manager move, m: maximise button
    QTest::addRow("dragged") << "dd";
    QTest::addRow("moved by the window manager") << "w";
    QTest::addRow("maximised") << "m";
    QTest::addRow("maximised and restored") << "mm";
    QTest::addRow("maximised, restored, moved") << "mmw";
    QTest::addRow("moved, maximised") << "wm";
}

void TestMainWindow::toolBoxFollowsTheWaveform()
{
    QFETCH(QString, steps);
    CotentWidget window(nullptr);
    window.move(100, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    emit g_signalProxy->signal_clickTab(2);
    QWidget *toolBox = window.mainWidget()->bottomToolWidget();
    QWidget *wave = window.mainWidget()->contentWidget()->audioWaveWidget();
    // A lambda, because position and size change with the steps and have to be measured anew.
    // window.pos() can serve as the origin of the window's content because the window is
    // frameless.
    const auto waveOnScreen = [&] { return QRect(window.pos() + wave->mapTo(&window, QPoint(0, 0)), wave->size()); };
    // Where it always sat in the 1280x720 window.
    QCOMPARE(toolBox->pos() - window.pos(), QPoint(1280 - 114 - 20, 720 - 30 - 110));
    // The gap between the two corners before the steps is the reference for the final check.
    // Comparing gaps instead of positions lets one check cover both moves and changes of size.
    const QPoint fromCorner = waveOnScreen().bottomRight() - toolBox->geometry().bottomRight();

    QToolButton *maximise = nullptr;
    // The button is recognised by its "name" property, not by its object name; without a match the
    // pointer stays null and the QVERIFY below ends the test.
    for (auto *button : window.mainWidget()->titleWidget()->findChildren<QToolButton *>())
        if (button->property("name").toString() == QLatin1String("max"))
            maximise = button;
    QVERIFY(maximise);
    // The maximise click toggles, so "mmw" maximises, restores and then moves the window by (57,
    // -21). Unlike d, w sends no signal through g_signalProxy, so the tool box has to follow the
    // window's move itself.
    for (const QChar step : steps) {
        if (step == QLatin1Char('d'))
            emit g_signalProxy->signal_moveWidget(-30, 25);
        else if (step == QLatin1Char('w'))
            window.move(window.pos() + QPoint(57, -21));
        else
            maximise->click();
        // Lets the events of this step be handled before the next step starts or the geometry is
        // compared.
        QCoreApplication::processEvents();
    }

    QCOMPARE(waveOnScreen().bottomRight() - toolBox->geometry().bottomRight(), fromCorner);
    // An unchanged gap at the lower right is not enough: in a small waveform the box could still
    // stick out at the top or left.
    QVERIFY(waveOnScreen().contains(toolBox->geometry()));
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
