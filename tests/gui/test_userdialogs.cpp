/*
 * Puts real dialogs on screen and checks what they display and which Reply each way of leaving
 * them gives. The helper askAndAnswer queues a timer and then calls ask, which blocks in the
 * dialog's event loop; there the timer fires, fills a Shown snapshot and runs the row's Answer on
 * the dialog. An Answer therefore has to close the dialog, or ask does not return. The file dialog
 * test works the same way with its own timer, while installedDialogsAnswer overrides ask and opens
 * nothing.
 */
#include "guitestsupport.h"
#include "msgbox.h"
#include "userdialogs.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <functional>

// The real dialogs behind the seam: what each question shows and how each way
// of leaving it reads. The dialog is answered once it is up, from inside its
// own event loop.

namespace {

using Answer = std::function<void(QWidget *)>;

// Copied out while the dialog is open, so the checks can run after ask has returned. For a Qt
// message box okSize stays an invalid QSize, because describe leaves before reading it.
struct Shown
{
    QString title;
    QString text;
    QSize size;
    QStringList buttons;  // visible buttons' captions
    QSize okSize;
};

// Takes the caption from a label laid directly on the button, and from the button's own text where
// there is no such label. Labels nested deeper do not count.
QString captionOf(QPushButton *button)
{
    auto *caption = button->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    return caption ? caption->text() : button->text();
}

Shown describe(QWidget *dialog)
{
    Shown shown;
    shown.size = dialog->size();
    // A Qt message box is read through its own API and leaves early, because the object names
    // looked up below belong to the other kind of dialog.
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        shown.title = box->windowTitle();
        shown.text = box->text();
        for (QAbstractButton *button : box->buttons())
            shown.buttons << button->text();
        return shown;
    }
    shown.title = dialog->findChild<QLabel *>(QStringLiteral("label_title"))->text();
    shown.text = dialog->findChild<QLabel *>(QStringLiteral("label_tip"))->text();
    shown.okSize = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_Ok"))->size();
    // The order is fixed here as Ok, Cancel, No, so expected lists follow it whatever the layout
    // on screen.
    for (const char *name : {"pushButton_Ok", "pushButton_Cancel", "pushButton_No"}) {
        auto *button = dialog->findChild<QPushButton *>(QLatin1String(name));
        // isHidden tells whether the button itself was hidden, independent of its parents being
        // shown.
        if (!button->isHidden())
            shown.buttons << captionOf(button);
    }
    return shown;
}

// The lambda keeps the pointer, not a copy of the text, so name must outlive the Answer; the
// callers pass string literals. Searching for QAbstractButton finds toolButton_Close as well as
// the push buttons.
Answer click(const char *name)
{
    return [name](QWidget *dialog) {
        dialog->findChild<QAbstractButton *>(QLatin1String(name))->click();
    };
}

// The cast is unchecked, so this fits only questions that open a QMessageBox. The box must also
// have the button asked for, since button() gives null otherwise.
Answer clickQt(QMessageBox::StandardButton which)
{
    return [which](QWidget *dialog) { static_cast<QMessageBox *>(dialog)->button(which)->click(); };
}

Answer escape()
{
    return [](QWidget *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); };
}

// Enter, then Escape in case Enter left the dialog open.
Answer enterThenEscape()
{
    return [](QWidget *dialog) {
        QTest::keyClick(dialog, Qt::Key_Return);
        // If Enter closed the dialog, its reply stands, as with a notice giving Ok. A dialog still
        // open is ended by Escape with Dismissed, so the reply tells the two cases apart and ask
        // cannot hang.
        if (dialog->isVisible())
            QTest::keyClick(dialog, Qt::Key_Escape);
    };
}

// Asks through Qt's dialogs and answers the dialog once it is up.
Reply askAndAnswer(const Question &question, const Answer &answer, Shown *shown)
{
    // Has to be queued before ask, which blocks until the dialog is gone. The captured references
    // stay valid while it blocks.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        *shown = describe(dialog);
        // Comes after describe, because answering closes the dialog.
        answer(dialog);
    });
    return QtUserDialogs().ask(nullptr, question);
}

// Captions and reply names cross here: the Cancel button reads 不保存 (do not save), and the No
// button reads 取消 (cancel) and gives Dismissed. No title is set, so the default one shows.
Question saveQuestion()
{
    Question q;
    q.text = QStringLiteral("您正在关闭当前工程，请确认在关闭前是否保存？");
    q.okText = QStringLiteral("保存");
    q.cancelText = QStringLiteral("不保存");
    q.noText = QStringLiteral("取消");
    q.size = QSize(500, 160);
    return q;
}

Question choiceQuestion()
{
    Question q;
    q.qtBox = true;
    q.title = QStringLiteral("选择操作");
    q.text = QStringLiteral("选哪个?");
    q.cancelText = QStringLiteral("取消");
    q.okText = QStringLiteral("自动生成");
    q.noText = QStringLiteral("暂不处理");
    return q;
}

} // namespace

// Lets QFETCH and addColumn carry these types in a QVariant. The macro has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Question)
Q_DECLARE_METATYPE(Reply)

class TestUserDialogs final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { failOnConnectWarnings(); }
    void msgBoxShowsTheQuestion_data();
    void msgBoxShowsTheQuestion();
    void replies_data();
    void replies();
    void qtBoxButtons();
    void qtInformationBox();
    void installedDialogsAnswer();
    void fileDialogShowsSizesAndDatesTheChineseWay();
};

void TestUserDialogs::msgBoxShowsTheQuestion_data()
{
    QTest::addColumn<Question>("question");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QSize>("okSize");
    // Changes only captions and button size of a plain confirm, so the row shows the Ok button
    // growing from 90 to 118 while the dialog keeps its 562 x 170.
    Question wide = Question::confirm(QStringLiteral("确认要关闭窗口并取消该任务吗?"));
    wide.okText = QStringLiteral("关闭并停止处理");
    wide.cancelText = QStringLiteral("继续处理");
    wide.buttonSize = QSize(118, 31);
    QTest::addRow("notice") << Question::notice(QStringLiteral("非法的文件名!")) << "提示" << QSize(350, 160)
                            << QStringList{"好的"} << QSize(90, 31);
    QTest::addRow("confirm") << Question::confirm(QStringLiteral("是否继续?")) << "请确认操作" << QSize(562, 170)
                             << QStringList{"确认", "取消"} << QSize(90, 31);
    QTest::addRow("wide buttons") << wide << "请确认操作" << QSize(562, 170) << QStringList{"关闭并停止处理", "继续处理"}
                                  << QSize(118, 31);
    QTest::addRow("three buttons") << saveQuestion() << "提示" << QSize(500, 160)
                                   << QStringList{"保存", "不保存", "取消"} << QSize(90, 31);
}

void TestUserDialogs::msgBoxShowsTheQuestion()
{
    QFETCH(Question, question);
    Shown shown;
    QCOMPARE(askAndAnswer(question, click("pushButton_Ok"), &shown), Reply::Ok);
    QTEST(shown.title, "title");
    QCOMPARE(shown.text, question.text);
    QTEST(shown.size, "size");
    QTEST(shown.buttons, "buttons");
    QTEST(shown.okSize, "okSize");
}

void TestUserDialogs::replies_data()
{
    QTest::addColumn<Question>("question");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<Reply>("reply");
    QTest::addRow("ok") << saveQuestion() << click("pushButton_Ok") << Reply::Ok;
    QTest::addRow("cancel") << saveQuestion() << click("pushButton_Cancel") << Reply::Cancel;
    // No, the close button and Escape all end as Dismissed, so a caller cannot tell them apart.
    QTest::addRow("no") << saveQuestion() << click("pushButton_No") << Reply::Dismissed;
    QTest::addRow("close button") << saveQuestion() << click("toolButton_Close") << Reply::Dismissed;
    QTest::addRow("escape") << saveQuestion() << escape() << Reply::Dismissed;
    QTest::addRow("enter answers a notice") << Question::notice(QStringLiteral("保存成功")) << enterThenEscape()
                                            << Reply::Ok;
    QTest::addRow("enter leaves a question open") << saveQuestion() << enterThenEscape() << Reply::Dismissed;
    // Qt's question box: Yes carries the cancel text, No the Ok text.
    QTest::addRow("qt box, yes") << choiceQuestion() << clickQt(QMessageBox::Yes) << Reply::Cancel;
    QTest::addRow("qt box, no") << choiceQuestion() << clickQt(QMessageBox::No) << Reply::Ok;
    QTest::addRow("qt box, cancel") << choiceQuestion() << clickQt(QMessageBox::Cancel) << Reply::Dismissed;
    QTest::addRow("qt box, escape") << choiceQuestion() << escape() << Reply::Dismissed;
}

void TestUserDialogs::replies()
{
    QFETCH(Question, question);
    QFETCH(Answer, answer);
    Shown shown;
    QTEST(askAndAnswer(question, answer, &shown), "reply");
    // saveQuestion sets no title, so this holds only if the Question itself already carries the
    // default one.
    QCOMPARE(shown.title, question.title);
    QCOMPARE(shown.text, question.text);
}

void TestUserDialogs::qtBoxButtons()
{
    Shown shown;
    askAndAnswer(choiceQuestion(), escape(), &shown);
    // The order of the buttons in a Qt box is not part of the check, so both lists are sorted and
    // only the set of captions counts.
    QStringList sorted = shown.buttons;
    sorted.sort();
    QStringList expected{"取消", "自动生成", "暂不处理"};
    expected.sort();
    QCOMPARE(sorted, expected);
}

void TestUserDialogs::qtInformationBox()
{
    Shown shown;
    const Question question = Question::information(QStringLiteral("请先添加文件"));
    QCOMPARE(askAndAnswer(question, clickQt(QMessageBox::Ok), &shown), Reply::Ok);
    QCOMPARE(shown.title, QStringLiteral("提示"));
    QCOMPARE(shown.text, QStringLiteral("请先添加文件"));
    QCOMPARE(shown.buttons.size(), 1);
}

// With nothing installed the program gets Qt's dialogs; an installed set
// answers until it is taken away again.
void TestUserDialogs::installedDialogsAnswer()
{
    struct Refusing : QtUserDialogs
    {
        // Opens no dialog. That confirm below comes back false shows that it goes through ask and
        // reads Cancel as a refusal.
        Reply ask(QWidget *, const Question &) override { return Reply::Cancel; }
    } refusing;
    QVERIFY(dynamic_cast<QtUserDialogs *>(&userDialogs()));
    setUserDialogs(&refusing);
    QCOMPARE(&userDialogs(), static_cast<UserDialogs *>(&refusing));
    QVERIFY(!userDialogs().confirm(QStringLiteral("是否继续?")));
    // refusing is a local and is held by address, so it must be taken out before the function
    // ends.
    setUserDialogs(nullptr);
    QVERIFY(&userDialogs() != static_cast<UserDialogs *>(&refusing));
}

// The tests run under C.UTF-8: the dialog's own model would write "5 bytes",
// "1.95 KiB" and "17 Dec 2026 14:24:39".
void TestUserDialogs::fileDialogShowsSizesAndDatesTheChineseWay()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // 14:24:39 is expected as 下午2:24: twelve hour clock with the half of the day in front, seconds
    // dropped.
    const QDateTime stamp(QDate(2026, 12, 17), QTime(14, 24, 39));
    // 2000 / 1024 is 1.953, shown as 1.95 KB; 5 stays below the first unit and is given in bytes.
    const struct { const char *name; int bytes; const char *size; } files[] = {
        {"a.txt", 5, "5 字节"}, {"b.txt", 2000, "1.95 KB"}};
    for (const auto &f : files) {
        QFile file(folder.filePath(QLatin1String(f.name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(f.bytes, 'x'));
        // Written out before the time is set, since a later write of buffered data would change
        // the modification time again.
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    QStringList sizes;
    QStringList dates;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // The detail view of Qt's own widget dialog, so the test depends on the platform's native
        // dialog not being used.
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QAbstractItemModel *model = view->model();
        // The folder is read in the background.
        QTRY_COMPARE(model->rowCount(view->rootIndex()), 2);
        for (int row = 0; row < 2; ++row) {
            // In the column layout of Qt's file system model, 1 is the size and 3 the modification
            // date.
            sizes << model->index(row, 1, view->rootIndex()).data().toString();
            dates << model->index(row, 3, view->rootIndex()).data().toString();
        }
        dialog->reject();
    });
    QCOMPARE(QtUserDialogs().openFile(nullptr, QStringLiteral("打开文本文件"), folder.path(), QString()), QString());
    // Row order is not relied on: sorting puts "1.95 KB" before "5 字节", and the two dates are
    // equal anyway.
    sizes.sort();
    QCOMPARE(sizes, (QStringList{"1.95 KB", "5 字节"}));
    QCOMPARE(dates, (QStringList{"2026/12/17 下午2:24", "2026/12/17 下午2:24"}));
}

QTEST_MAIN(TestUserDialogs)
#include "test_userdialogs.moc"
