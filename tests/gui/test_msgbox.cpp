/*
 * Drives MsgBox with real widget events and checks what exec() returns, whether the box counts as
 * dismissed, where it can be dragged and how a button caption is laid out. In the result tests a
 * user action is queued with a zero timer, so that it runs inside the modal loop that exec()
 * starts and then ends that loop. Child widgets are reached by object name, so renaming them in
 * the dialog breaks the lookups here.
 */
#include "guitestsupport.h"
#include "mouseevents.h"
#include "msgbox.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

using Action = std::function<void(MsgBox *)>;

// Shows the button first, so the click does not depend on whether the box hides it at the moment.
// QVERIFY returns from this helper alone: if the name is not found, the test is marked failed but
// exec() in the caller is left without the click that should close it.
void clickChild(MsgBox *box, const char *name)
{
    auto *button = box->findChild<QAbstractButton *>(QLatin1String(name));
    QVERIFY(button);
    button->setVisible(true);
    QTest::mouseClick(button, Qt::LeftButton);
}

// An empty name matches a label of any name, and the search stops at direct children. The result
// is null when the button holds no label, so callers must check it.
QLabel *captionOf(QPushButton *button)
{
    return button->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Data table columns and QFETCH accept only types known to Qt's meta-type system. The macro
// specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Action)

class TestMsgBox final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { failOnConnectWarnings(); }
    void freshDialog();
    void results_data();
    void results();
    void okClearsAnEarlierDismissal();
    void dragOnlyFromTitleBand_data();
    void dragOnlyFromTitleBand();
    void buttonSizeLaysOutCaption();
};

void TestMsgBox::freshDialog()
{
    MsgBox box(nullptr);
    box.setFixedSize(350, 160);
    // A child reports isVisible() only while its window is shown, so this has to come before the
    // button checks.
    box.show();
    QVERIFY(box.findChild<QPushButton *>("pushButton_Ok")->isVisible());
    QVERIFY(box.findChild<QPushButton *>("pushButton_Cancel")->isVisible());
    QVERIFY(!box.findChild<QPushButton *>("pushButton_No")->isVisible());
    QVERIFY(!box.wasDismissed());
    QVERIFY(box.testAttribute(Qt::WA_TranslucentBackground));
    // The painted shape is kept as a mask so no black corners show without a compositor.
    QVERIFY(!box.mask().isEmpty());
    // The corner must lie outside the shape, and (175, 80), the centre of the 350 by 160 box,
    // inside it. A mask covering the full rectangle would fail here.
    QVERIFY(!box.mask().contains(QPoint(0, 0)));
    QVERIFY(box.mask().contains(QPoint(175, 80)));
}

void TestMsgBox::results_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("dismissed");
    // Only OK gives 1. Cancel and every kind of dismissal give 0, so wasDismissed() is what tells
    // a deliberate "no" from an unanswered question.
    QTest::addRow("ok") << Action([](MsgBox *b) { clickChild(b, "pushButton_Ok"); }) << 1 << false;
    QTest::addRow("cancel") << Action([](MsgBox *b) { clickChild(b, "pushButton_Cancel"); }) << 0 << false;
    QTest::addRow("no") << Action([](MsgBox *b) { clickChild(b, "pushButton_No"); }) << 0 << true;
    QTest::addRow("close") << Action([](MsgBox *b) { clickChild(b, "toolButton_Close"); }) << 0 << true;
    // Escape leaves the question unanswered: like the close button, never "Cancel".
    QTest::addRow("escape") << Action([](MsgBox *b) { QTest::keyClick(b, Qt::Key_Escape); }) << 0 << true;
}

void TestMsgBox::results()
{
    QFETCH(Action, action);
    QFETCH(int, result);
    QFETCH(bool, dismissed);
    MsgBox box(nullptr);
    box.setFixedSize(500, 160);
    box.setNoButtonHidden(false);
    box.setNoButtonText(QStringLiteral("取消"));
    box.setOkButtonText(QStringLiteral("保存"));
    box.setCancelButtonText(QStringLiteral("不保存"));
    // Queued before exec() because that call blocks until the box closes. Capturing by reference
    // works since both locals outlive the loop in which the timer fires.
    QTimer::singleShot(0, &box, [&]() { action(&box); });
    QCOMPARE(box.exec(), result);
    QCOMPARE(box.wasDismissed(), dismissed);
}

// Runs one box twice, because a dismissal left over from the first round would make a later OK
// look unanswered.
void TestMsgBox::okClearsAnEarlierDismissal()
{
    MsgBox box(nullptr);
    QTimer::singleShot(0, &box, [&]() { clickChild(&box, "toolButton_Close"); });
    QCOMPARE(box.exec(), 0);
    QVERIFY(box.wasDismissed());
    QTimer::singleShot(0, &box, [&]() { clickChild(&box, "pushButton_Ok"); });
    QCOMPARE(box.exec(), 1);
    QVERIFY(!box.wasDismissed());
}

void TestMsgBox::dragOnlyFromTitleBand_data()
{
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    QTest::addRow("left in title band") << QPoint(100, 10) << int(Qt::LeftButton) << true;
    // This row and the next pin the lower edge of the band: a press at y 29 still drags, one at y
    // 30 does not.
    QTest::addRow("left at y 29") << QPoint(100, 29) << int(Qt::LeftButton) << true;
    QTest::addRow("left below band") << QPoint(100, 30) << int(Qt::LeftButton) << false;
    QTest::addRow("right in title band") << QPoint(100, 10) << int(Qt::RightButton) << false;
}

void TestMsgBox::dragOnlyFromTitleBand()
{
    QFETCH(QPoint, pressAt);
    QFETCH(int, button);
    QFETCH(bool, moves);
    MsgBox box(nullptr);
    box.move(200, 150);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Read only after the window is exposed, since the window system may still place it while it
    // is being shown. The final check is relative to this point.
    const QPoint start = box.pos();
    const auto mouseButton = Qt::MouseButton(button);
    sendMouse(&box, QEvent::MouseButtonPress, pressAt, mouseButton, mouseButton);
    // By Qt's convention a move names no causing button and reports the held one in the button
    // state, while the release names the button and leaves the state empty.
    sendMouse(&box, QEvent::MouseMove, pressAt + QPoint(40, 25), Qt::NoButton, mouseButton);
    sendMouse(&box, QEvent::MouseButtonRelease, pressAt + QPoint(40, 25), mouseButton, Qt::NoButton);
    QCOMPARE(box.pos(), moves ? start + QPoint(40, 25) : start);
}

void TestMsgBox::buttonSizeLaysOutCaption()
{
    MsgBox box(nullptr);
    box.setOkButtonSize(QSize(118, 31));
    box.setCancelButtonSize(QSize(118, 31));
    box.setOkButtonText(QStringLiteral("关闭并停止处理"));
    auto *ok = box.findChild<QPushButton *>("pushButton_Ok");
    QCOMPARE(ok->size(), QSize(118, 31));
    QLabel *caption = captionOf(ok);
    QVERIFY(caption);
    // The caption spans the button's full width but ends three pixels above its lower edge: 31
    // high gives 28.
    QCOMPARE(caption->geometry(), QRect(0, 0, 118, 28));
    QCOMPARE(caption->text(), QStringLiteral("关闭并停止处理"));
    // The label carries the text, so the button's own text must stay empty or it would be drawn as
    // well.
    QVERIFY(ok->text().isEmpty());
}

QTEST_MAIN(TestMsgBox)
#include "test_msgbox.moc"
