/*
 * Clicks the three buttons of a frameless tool box with simulated mouse presses and checks what
 * each click sets off. The signals are watched on the shared g_signalProxy rather than on the
 * widget, so the tests cover the whole way from button to proxy. Buttons are looked up by object
 * name, which makes those names part of what is tested. The last test also builds an
 * AudioWaveWidget and follows the clicks through to the global g_zoomFactor.
 */
#include "appstate.h"
#include "audiowavewidget.h"
#include "bottomtoolwidget.h"
#include "guitestsupport.h"
#include "signalproxy.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

class TestBottomTool final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonsEmitTheirSignal_data();
    void buttonsEmitTheirSignal();
    void frameAndSize();
    void zoomButtonsStepTheWaveform();
};

void TestBottomTool::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
}

void TestBottomTool::buttonsEmitTheirSignal_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("which");  // 0 boundary shift, 1 zoom in, 2 zoom out
    QTest::addColumn<int>("clicks");
    QTest::addRow("boundary shift") << "toolButton_margin" << 0 << 1;
    QTest::addRow("zoom in") << "toolButton_zoomin" << 1 << 1;
    QTest::addRow("zoom out") << "toolButton_zoomout" << 2 << 1;
    // Repeated clicks must each give a signal of their own, so a button that reacts just once
    // fails here.
    QTest::addRow("zoom in three times") << "toolButton_zoomin" << 1 << 3;
}

void TestBottomTool::buttonsEmitTheirSignal()
{
    QFETCH(QString, button);
    QFETCH(int, which);
    QFETCH(int, clicks);
    BottomToolWidget tool(nullptr);
    tool.show();
    // The spies are made anew for each row, so every count starts at zero although the proxy is
    // shared.
    QSignalSpy shift(g_signalProxy, &SignalProxy::signal_NoticeShowMargintimeAdjustWidget);
    QSignalSpy zoomIn(g_signalProxy, &SignalProxy::signal_NoticeZoomIn);
    QSignalSpy zoomOut(g_signalProxy, &SignalProxy::signal_NoticeZoomOut);
    auto *b = tool.findChild<QToolButton *>(button);
    QVERIFY(b);
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(b, Qt::LeftButton);
    // All three counts are checked, so a button wired to a second signal fails too. For the row
    // with three zoom-in clicks, which is 1 and the expected counts are 0, 3 and 0.
    QCOMPARE(shift.size(), which == 0 ? clicks : 0);
    QCOMPARE(zoomIn.size(), which == 1 ? clicks : 0);
    QCOMPARE(zoomOut.size(), which == 2 ? clicks : 0);
}

void TestBottomTool::frameAndSize()
{
    BottomToolWidget tool(nullptr);
    // Qt::Tool is made of several bits, one of them shared with plain windows, so the masked flags
    // are compared with the full pair instead of being tested for non-zero.
    QCOMPARE(tool.windowFlags() & (Qt::FramelessWindowHint | Qt::Tool), Qt::FramelessWindowHint | Qt::Tool);
    QVERIFY(tool.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(tool.minimumSize(), QSize(114, 30));
    QCOMPARE(tool.maximumSize(), QSize(114, 30));
    QCOMPARE(tool.windowTitle(), QStringLiteral("工具框"));
    const QList<QToolButton *> buttons = tool.findChildren<QToolButton *>();
    QCOMPARE(buttons.size(), 3);
    for (QToolButton *b : buttons) {
        QCOMPARE(b->minimumSize(), QSize(27, 27));
        QCOMPARE(b->maximumSize(), QSize(27, 27));
        QVERIFY(b->text().isEmpty());
        QVERIFY(b->styleSheet().contains(":/image/bottom/"));
    }
}

void TestBottomTool::zoomButtonsStepTheWaveform()
{
    // Starts just below the upper bound: the first click goes from 2.45 to 2.5, the second stays
    // at 2.5, and zooming out returns to 2.45.
    g_zoomFactor = 2.45;
    AudioWaveWidget wave(nullptr);
    BottomToolWidget tool(nullptr);
    tool.show();
    auto *in = tool.findChild<QToolButton *>("toolButton_zoomin");
    auto *out = tool.findChild<QToolButton *>("toolButton_zoomout");
    QTest::mouseClick(in, Qt::LeftButton);
    QCOMPARE(g_zoomFactor, 2.5);
    QTest::mouseClick(in, Qt::LeftButton);  // at the bound the factor stays
    QCOMPARE(g_zoomFactor, 2.5);
    QTest::mouseClick(out, Qt::LeftButton);
    // Steps of a double can leave a rounding error, so a tiny difference is allowed.
    QVERIFY(std::abs(g_zoomFactor - 2.45) < 1e-12);
}

QTEST_MAIN(TestBottomTool)
#include "test_bottomtool.moc"
