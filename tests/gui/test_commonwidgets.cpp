/*
 * Tests small widgets one at a time, without the main window: a test builds its widget, sends it
 * made-up mouse, hover or drop events or calls it directly, and compares style sheets, signals,
 * sizes or painted pixels. Signals are counted with QSignalSpy, so one sent too often fails as
 * well as one missing. The volume tests also depend on the global level and the open-media flag,
 * which they set before sending events. Tests with a _data partner run once for each of its rows.
 */
#include "appstate.h"
#include "clicklabel.h"
#include "customprogressindicator.h"
#include "customtoolbutton.h"
#include "dragsrtwidget.h"
#include "guitestsupport.h"
#include "infotipwidget.h"
#include "mouseevents.h"
#include "nofocusdelegate.h"
#include "qlightboxwidget.h"
#include "signalproxy.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Paints one selected item into an image. Everything but the focus flag is the same on each call,
// so a difference between two images can come only from the focus.
QImage paintItem(bool focused)
{
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("行 1")));
    NoFocusDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 24);
    option.state = QStyle::State_Enabled | QStyle::State_Selected;
    if (focused)
        option.state |= QStyle::State_HasFocus;
    QImage image(120, 24, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory; unfilled, two images could differ where the
    // delegate paints nothing.
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

} // namespace

class TestCommonWidgets final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { failOnConnectWarnings(); }
    void clickLabelStyles_data();
    void clickLabelStyles();
    void indicatorGeometry_data();
    void indicatorGeometry();
    void indicatorTimer();
    void volumeDrag_data();
    void volumeDrag();
    void volumeNeedsOpenMedia();
    void dropEmitsEveryFileInOrder();
    void noFocusDelegateIgnoresFocus();
    void lightBoxFollowsResize();
    void infoTipIsTranslucentToolWindow();
};

// The expected texts are looked for as parts of the style sheet. With hover styles off, all three
// are the sheet the label was given, so neither entering nor pressing may replace it.
void TestCommonWidgets::clickLabelStyles_data()
{
    QTest::addColumn<bool>("hover");
    QTest::addColumn<QString>("afterEnter");
    QTest::addColumn<QString>("afterPress");
    QTest::addColumn<QString>("afterRelease");
    // After a click the label looks as it was given: no highlight stays.
    QTest::addRow("hover styles on") << true << QString("rgb(20, 150, 200)") << QString("rgb(71, 180, 249)")
                                     << QString("border-image: none;");
    QTest::addRow("hover styles off") << false << QString("border-image: none;") << QString("border-image: none;")
                                      << QString("border-image: none;");
}

void TestCommonWidgets::clickLabelStyles()
{
    QFETCH(bool, hover);
    QFETCH(QString, afterEnter);
    QFETCH(QString, afterPress);
    QFETCH(QString, afterRelease);
    ClickLabel label(nullptr);
    label.setStyleSheet(QStringLiteral("border-image: none;"));
    label.setHoverStyleEnabled(hover);
    QSignalSpy clicks(&label, &ClickLabel::signal_click);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&label, &enter);
    QVERIFY(label.styleSheet().contains(afterEnter));
    // The right button is used on purpose: a click is not limited to the left one. The press
    // changes the style but sends no click yet.
    sendMouse(&label, QEvent::MouseButtonPress, QPoint(2, 2), Qt::RightButton, Qt::RightButton);
    QVERIFY(label.styleSheet().contains(afterPress));
    QCOMPARE(clicks.count(), 0);
    // Released far outside the label: still a click.
    sendMouse(&label, QEvent::MouseButtonRelease, QPoint(500, 500), Qt::RightButton, Qt::NoButton);
    QVERIFY(label.styleSheet().contains(afterRelease));
    QCOMPARE(clicks.count(), 1);
    // Hidden under the pointer (its pop-up closed): shown again without the highlight.
    label.show();
    QApplication::sendEvent(&label, &enter);
    label.hide();
    // Compared as a whole, not by contains as above, so that nothing of the highlight may be left
    // beside the given style.
    QCOMPARE(label.styleSheet(), QStringLiteral("border-image: none;"));
}

// The five numbers are outer radius, inner radius, then the capsule's height, width and corner
// radius. The height is what lies between the two radii: for side 20, 9 - 3 = 6; for side 64, 31 -
// 11 = 20.
void TestCommonWidgets::indicatorGeometry_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QList<int>>("expected");
    QTest::addRow("20") << 20 << QList<int>{9, 3, 6, 2, 1};
    QTest::addRow("32") << 32 << QList<int>{15, 5, 10, 3, 1};
    QTest::addRow("64") << 64 << QList<int>{31, 11, 20, 4, 2};
}

void TestCommonWidgets::indicatorGeometry()
{
    QFETCH(int, side);
    QFETCH(QList<int>, expected);
    const auto g = CustomProgressIndicator::geometryFor(side);
    // The extra parentheses keep the commas in the braces from being taken as separate macro
    // arguments.
    QCOMPARE((QList<int>{g.outerRadius, g.innerRadius, g.capsuleHeight, g.capsuleWidth, g.capsuleRadius}), expected);
}

// Follows one indicator through its life: setting a delay does not start it, a repeated start
// leaves it animated, a start while turning goes back to angle 0, and a stop keeps the last angle.
void TestCommonWidgets::indicatorTimer()
{
    CustomProgressIndicator indicator(nullptr);
    QCOMPARE(indicator.sizeHint(), QSize(20, 20));
    QCOMPARE(indicator.heightForWidth(37), 37);
    QVERIFY(!indicator.isAnimated());
    indicator.setAnimationDelay(10);
    QVERIFY(!indicator.isAnimated());
    QCOMPARE(indicator.property("delay").toInt(), 10);
    indicator.startAnimation();
    indicator.startAnimation();
    QVERIFY(indicator.isAnimated());
    QTRY_VERIFY(indicator.angle() != 0);
    indicator.startAnimation();
    // No events are processed between the restart and this check, so the timer cannot have moved
    // the angle yet.
    QCOMPARE(indicator.angle(), 0);
    // The angle moves in steps of 30, so any value seen after the restart is a multiple of it.
    QTRY_VERIFY(indicator.angle() % 30 == 0 && indicator.angle() != 0);
    indicator.stopAnimation();
    QVERIFY(!indicator.isAnimated());
    const int stoppedAt = indicator.angle();
    // 50 ms is five times the delay of 10 set above, enough for a timer still running to show
    // itself.
    QTest::qWait(50);
    QCOMPARE(indicator.angle(), stoppedAt);
}

// The signal carries x divided by the button's width of 32, for example 6 / 32 = 0.1875. Level and
// picture go in steps: x 6 still gives 25 and x 7 gives 40; x 19 gives 64 and x 20 gives 90.
// Outside 0 to 32 both stay as they were, yet the signal is sent with the unclipped value, 33 / 32
// = 1.03125.
void TestCommonWidgets::volumeDrag_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("image");
    QTest::addColumn<double>("emitted");
    // image -1: the style sheet stays as it was.
    QTest::addRow("x 0") << 0 << 0 << 0 << 0.0;
    QTest::addRow("x 1") << 1 << 25 << 1 << 1 / 32.0;
    QTest::addRow("x 6") << 6 << 25 << 1 << 0.1875;
    QTest::addRow("x 7") << 7 << 40 << 2 << 7 / 32.0;
    QTest::addRow("x 19") << 19 << 64 << 3 << 19 / 32.0;
    QTest::addRow("x 20") << 20 << 90 << 4 << 20 / 32.0;
    QTest::addRow("x 32") << 32 << 128 << 5 << 1.0;
    QTest::addRow("x 33") << 33 << 77 << -1 << 1.03125;
    QTest::addRow("x -4") << -4 << 77 << -1 << -0.125;
}

void TestCommonWidgets::volumeDrag()
{
    QFETCH(int, x);
    QFETCH(int, level);
    QFETCH(int, image);
    QFETCH(double, emitted);
    setMediaOpened(true);
    // None of the steps sets 77, so finding it afterwards shows that the level was left alone.
    g_volumeLevel = 77;
    CustomToolButton button(nullptr);
    // The expected fractions hold for this width only.
    button.setFixedSize(32, 32);
    button.setStyleSheet(QStringLiteral("before"));
    QSignalSpy volume(&button, &CustomToolButton::signal_setvolume);
    QSignalSpy clicked(&button, &QToolButton::clicked);
    sendMouse(&button, QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
    // As in a real drag, a move names no button of its own but reports the left one as held.
    sendMouse(&button, QEvent::MouseMove, QPoint(x, 5), Qt::NoButton, Qt::LeftButton);
    sendMouse(&button, QEvent::MouseButtonRelease, QPoint(x, 5), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(g_volumeLevel, level);
    const QString style = image < 0 ? QStringLiteral("before")
                                    : QStringLiteral("border-image:url(:/image/main/volume_%1.png)").arg(image);
    QCOMPARE(button.styleSheet(), style);
    // Press, move and release send one volume between them, and the check below makes sure that
    // the drag does not count as a click too.
    QCOMPARE(volume.count(), 1);
    QCOMPARE(volume.at(0).at(0).toDouble(), emitted);
    QCOMPARE(clicked.count(), 0);
    setMediaOpened(false);
}

// Without open media the same press and move change nothing: no signal goes out and the global
// level keeps its value.
void TestCommonWidgets::volumeNeedsOpenMedia()
{
    setMediaOpened(false);
    g_volumeLevel = 64;
    CustomToolButton button(nullptr);
    QSignalSpy volume(&button, &CustomToolButton::signal_setvolume);
    sendMouse(&button, QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&button, QEvent::MouseMove, QPoint(10, 5), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(volume.count(), 0);
    QCOMPARE(g_volumeLevel, 64);
}

void TestCommonWidgets::dropEmitsEveryFileInOrder()
{
    DragSrtWidget area(nullptr);
    QVERIFY(area.acceptDrops());
    // The drop area reports through the shared proxy, so the spy listens there and not on the
    // widget.
    QSignalSpy selected(g_signalProxy, &SignalProxy::signal_SelectTxtfile);
    QMimeData data;
    // The .doc shows that the area passes files on whatever their suffix. The second name checks
    // that a space and Chinese characters survive the way from URL to path.
    data.setUrls({QUrl::fromLocalFile("/tmp/a.srt"), QUrl::fromLocalFile("/tmp/字幕 b.txt"),
                  QUrl::fromLocalFile("/tmp/c.doc")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&area, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&area, &drop);
    QCOMPARE(selected.count(), 3);
    QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("/tmp/a.srt"));
    QCOMPARE(selected.at(1).at(0).toString(), QStringLiteral("/tmp/字幕 b.txt"));
    QCOMPARE(selected.at(2).at(0).toString(), QStringLiteral("/tmp/c.doc"));

    QMimeData plain;
    plain.setText(QStringLiteral("not a file"));
    QDragEnterEvent textEnter(QPoint(5, 5), Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
    // Marked as refused beforehand, so the check also holds when the area leaves the event
    // untouched, and fails only if the area accepts it.
    textEnter.setAccepted(false);
    QApplication::sendEvent(&area, &textEnter);
    QVERIFY(!textEnter.isAccepted());
}

void TestCommonWidgets::noFocusDelegateIgnoresFocus()
{
    QCOMPARE(paintItem(true), paintItem(false));
}

// Checks that the box covers its container when shown, darkens the live contents and follows a
// change of size.
void TestCommonWidgets::lightBoxFollowsResize()
{
    QWidget page;
    page.resize(400, 300);
    auto *layout = new QVBoxLayout(&page);
    auto *container = new QWidget(&page);
    layout->addWidget(container);
    auto *box = new QLightBoxWidget(container);
    QVERIFY(box->isHidden());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    new QWidget(container);  // a later child stays under the box
    // Without this the container would not paint its palette colour, and the grabbed pixels would
    // not depend on it.
    container->setAutoFillBackground(true);
    auto paintCovered = [container](const QColor &colour) {
        QPalette palette = container->palette();
        palette.setColor(QPalette::Window, colour);
        container->setPalette(palette);
    };
    paintCovered(QColor(200, 100, 50));
    box->show();
    QCOMPARE(box->pos(), QPoint(0, 0));
    QCOMPARE(box->size(), container->size());
    // The last child is the topmost one. The widget added after the box had that place, so showing
    // the box must have raised it.
    QCOMPARE(container->children().last(), box);
    // The covered widget shows darkened to a fifth, as it is now: no snapshot.
    const QPoint inside = container->mapTo(&page, QPoint(10, 10));
    // The layout may set the container off from the page's corner, hence the mapped point. A fifth
    // of 200, 100, 50 is 40, 20, 10.
    QCOMPARE(page.grab().toImage().pixelColor(inside), QColor(40, 20, 10));
    // The colour changes while the box stays shown; a picture taken on showing would still give
    // the old one. A fifth of 0, 250, 100 is 0, 50, 20.
    paintCovered(QColor(0, 250, 100));
    QCOMPARE(page.grab().toImage().pixelColor(inside), QColor(0, 50, 20));
    page.resize(500, 360);
    // The container gets its new size from the page's layout, which may need the event loop, so
    // the check is repeated until it holds.
    QTRY_COMPARE(box->size(), container->size());
    QVERIFY(box->isVisible());
}

void TestCommonWidgets::infoTipIsTranslucentToolWindow()
{
    InfoTipWidget tip(nullptr);
    tip.setTipText(QStringLiteral("清除成功"));
    QCOMPARE(tip.tipText(), QStringLiteral("清除成功"));
    QCOMPARE(tip.windowType(), Qt::Tool);
    QVERIFY(tip.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(tip.windowModality(), Qt::ApplicationModal);
    tip.show();
    // Checked after show(): the window has a shape of its own, and the top left corner is cut out
    // of it.
    QVERIFY(!tip.mask().isEmpty());
    QVERIFY(!tip.mask().contains(QPoint(0, 0)));
    tip.hide();
}

QTEST_MAIN(TestCommonWidgets)
#include "test_commonwidgets.moc"
