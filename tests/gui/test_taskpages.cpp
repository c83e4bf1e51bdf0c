/*
 * Drives the task pages through their child widgets and slots, and checks the labels, message
 * boxes, global state and signals that result. A file is picked by giving its path to FakeDialogs
 * and calling the selector's dialog slot, so no real dialog opens, and the same object reports
 * which boxes were asked. Each _data function feeds rows to the test of the same name, which
 * builds fresh widgets for every row. The globals and the login state outlive those widgets, so
 * init() puts them back each time. Spies and the FakeDialogs have to exist before the click or
 * event they are meant to observe.
 */
#include "appstate.h"
#include "customtableview.h"
#include "fakedialogs.h"
#include "fileselectwidget.h"
#include "guitestsupport.h"
#include "projectcontentwidget.h"
#include "settings.h"
#include "signalproxy.h"
#include "srttasktypeitem.h"
#include "srttypechoicewidget.h"
#include "tabclickbutton.h"
#include "testenv.h"
#include "usersession.h"
#include "videoonlywidget.h"
#include "videosrtwidget.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Lets the selector "choose" the file without a real dialog.
void choose(FileSelectWidget *selector, const QString &path)
{
    // The fake lives until this helper returns, so it covers the slot call, and a test can create
    // its own FakeDialogs afterwards and see only what its own steps ask.
    FakeDialogs dialogs({path});
    selector->slot_OpenFileDialog();
}

// Gives null when no descendant has this object name, so the name must match the one set on the
// widget exactly.
FileSelectWidget *selector(QWidget *page, const char *name)
{
    return page->findChild<FileSelectWidget *>(QLatin1String(name));
}

// A QLabel holds either text or a pixmap, so an empty result means that no file name is on show.
QString labelText(FileSelectWidget *selector)
{
    return selector->findChild<QLabel *>(QStringLiteral("label_Info"))->text();
}

} // namespace

class TestTaskPages final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void selectorChecksName_data();
    void selectorChecksName();
    void selectorDialogPerMode_data();
    void selectorDialogPerMode();
    void elideFileName_data();
    void elideFileName();
    void startChecks_data();
    void startChecks();
    void resetForgetsChoice();
    void cards_data();
    void cards();
    void quickStartStack();
    void tabClickButton();
    void customTableViewLogsResize();
};

void TestTaskPages::initTestCase()
{
    // Runs before any widget exists, so connections made in the widgets' constructors come after
    // it.
    failOnConnectWarnings();
    initTestFolders();
}

// Qt Test calls this before each test function and again before each data row. "/start" is the
// folder that selectorDialogPerMode expects the dialog to open in, and a false g_taskType lets
// startChecks see that a page set it.
void TestTaskPages::init()
{
    g_folderPath = QStringLiteral("/start");
    g_taskType = false;
    UserSession::instance().setLogin(false);
}

// The rows tie the character check to the part of the name before the first dot, which must not be
// empty. "/media/.x.mp4" is refused because nothing stands before its first dot.
void TestTaskPages::selectorChecksName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("plain") << "/media/lecture.mp4" << true;
    QTest::addRow("chinese") << "/媒体/讲座第一节.mp4" << true;
    QTest::addRow("two dots") << "/media/a.b.mp4" << true;
    QTest::addRow("empty base name") << "/media/.mp4" << false;
    QTest::addRow("leading dot") << "/media/.x.mp4" << false;
    // Here the part before the first dot is "lecture", so the colon lies outside the checked part.
    // In "a:b.mp4" below it lies inside and the name is refused.
    QTest::addRow("colon after the first dot") << "/media/lecture.v2:final.mp4" << true;
    QTest::addRow("colon") << "/media/a:b.mp4" << false;
    QTest::addRow("question mark") << "/media/why?.mp4" << false;
    QTest::addRow("asterisk") << "/media/a*b.mp4" << false;
    QTest::addRow("double quote") << "/media/say\"hi.mp4" << false;
    QTest::addRow("less than") << "/media/a<b.mp4" << false;
    QTest::addRow("greater than") << "/media/a>b.mp4" << false;
    QTest::addRow("vertical bar") << "/media/a|b.mp4" << false;
    QTest::addRow("backslash") << "/media/a\\b.mp4" << false;
    // The escaped bytes are a single four-byte UTF-8 character with no GBK code. The Chinese row
    // above passes, so it is the encoding that decides, not the use of non-ASCII characters.
    QTest::addRow("outside GBK") << QString::fromUtf8("/media/smile\xF0\x9F\x98\x80.mp4") << false;
}

void TestTaskPages::selectorChecksName()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    FileSelectWidget widget;
    // The mode has to be set first: with NoFile a press on the selector asks for no file, as
    // selectorDialogPerMode shows.
    widget.setSelectMode(FileSelectWidget::MediaFile);
    widget.setIconPixmap(QPixmap(QStringLiteral(":/image/right/video_bg.png")));
    FakeDialogs dialogs({path});
    widget.slot_OpenFileDialog();

    // The start folder moves even for a refused file.
    QCOMPARE(g_folderPath, QFileInfo(path).absolutePath());
    // The folder goes to the settings as well as to the global, so both are compared.
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/FolderPath")), QFileInfo(path).absolutePath());
    if (accepted) {
        QVERIFY(dialogs.questionsSeen().isEmpty());
        QCOMPARE(widget.filePath(), path);
        // The label shows the elided form, which is plain text for short names and HTML for long
        // ones. The exact result is checked in elideFileName().
        QCOMPARE(labelText(&widget), FileSelectWidget::elideFileName(QFileInfo(path).fileName()));
    } else {
        // Each recorded question is the box title and its text joined by a vertical bar. Comparing
        // the whole list also proves that only one box came up.
        QCOMPARE(dialogs.questionsSeen(), QStringList{"提示|非法的文件名!"});
        QCOMPARE(widget.filePath(), QString());
        QVERIFY(labelText(&widget).isEmpty());  // still the picture
    }
}

void TestTaskPages::selectorDialogPerMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    QTest::addRow("media") << int(FileSelectWidget::MediaFile) << "打开音视频文件"
                           << "音视频文件(*.avi *.mp4 *.mkv *.mpg *.mpeg *.wmv *.flv *.mov *.mp3 *.wav);;所有文件(*.*)";
    QTest::addRow("text") << int(FileSelectWidget::TextFile) << "打开文本文件" << "文本文件(*.txt *.srt)";
    // An empty caption stands for "no dialog at all", not for a dialog without a title.
    QTest::addRow("unset") << int(FileSelectWidget::NoFile) << "" << "";
}

void TestTaskPages::selectorDialogPerMode()
{
    QFETCH(int, mode);
    QFETCH(QString, caption);
    QFETCH(QString, filter);
    FileSelectWidget widget;
    widget.setSelectMode(mode);
    // With no path to hand out, the fake acts as a dialog the user cancelled.
    FakeDialogs dialogs;
    // A press anywhere on the selector opens the dialog; a cancelled one changes nothing.
    QTest::mousePress(&widget, Qt::LeftButton);
    QStringList calls;
    // Caption, start folder and filter go into one flat list, so one comparison checks both number
    // and content: a second dialog would make it six strings instead of three.
    for (const AskedDialog &asked : qAsConst(dialogs.asked))
        calls << asked.caption << asked.start << asked.filter;
    const QStringList expected = caption.isEmpty() ? QStringList() : QStringList{caption, QStringLiteral("/start"), filter};
    QCOMPARE(calls, expected);
    QCOMPARE(g_folderPath, QStringLiteral("/start"));
    QCOMPARE(widget.filePath(), QString());
}

void TestTaskPages::elideFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Thirteen characters is the longest name shown as it is. The next row has 14, so it becomes
    // two paragraphs, with 13 characters in the first and the remaining "4" in the second.
    QTest::addRow("13 characters") << "abcdefghi.mp4" << "abcdefghi.mp4";
    QTest::addRow("14 characters") << "abcdefghij.mp4"
                                   << "<html><head/><body><p>abcdefghij.mp</p><p>4</p></body></html>";
    // The limit counts characters and not bytes: the 13 Chinese characters fill the first
    // paragraph and ".mp4" goes to the second.
    QTest::addRow("chinese") << "第一讲人工智能导论与机器学.mp4"
                             << "<html><head/><body><p>第一讲人工智能导论与机器学</p><p>.mp4</p></body></html>";
}

void TestTaskPages::elideFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(FileSelectWidget::elideFileName(name), shown);
}

// The rows fix the order of the checks: login, then media, then script. A logged-out media page
// with nothing chosen gives no message, and a script page with both missing complains about the
// media only.
void TestTaskPages::startChecks_data()
{
    QTest::addColumn<bool>("withScript");  // the media-with-script page
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("requested");
    QTest::addRow("script page, logged out") << true << false << "/m/a.mp4" << "/m/a.txt" << "" << false;
    QTest::addRow("script page, nothing chosen") << true << true << "" << "" << "请先选择媒体文件！" << false;
    QTest::addRow("script page, no script") << true << true << "/m/a.mp4" << "" << "请先选择文本文件！" << false;
    QTest::addRow("script page, both") << true << true << "/m/a.mp4" << "/m/a.txt" << "" << true;
    QTest::addRow("media page, logged out") << false << false << "" << "" << "" << false;
    QTest::addRow("media page, no media") << false << true << "" << "" << "请先选择媒体文件！" << false;
    QTest::addRow("media page, media") << false << true << "/m/a.mp4" << "" << "" << true;
}

void TestTaskPages::startChecks()
{
    QFETCH(bool, withScript);
    QFETCH(bool, loggedIn);
    QFETCH(QString, media);
    QFETCH(QString, script);
    QFETCH(QString, message);
    QFETCH(bool, requested);
    UserSession::instance().setLogin(loggedIn);
    VideoSrtWidget scriptPage;
    VideoOnlyWidget mediaPage;
    // The two page types are unrelated pointers to the conditional operator, so one side is cast
    // to QWidget to give it a common type.
    QWidget *page = withScript ? static_cast<QWidget *>(&scriptPage) : &mediaPage;
    if (!media.isEmpty())
        choose(selector(page, "widget_VideoSelect"), media);
    if (!script.isEmpty())
        choose(selector(page, "widget_TxtSelect"), script);

    // The spies and the new FakeDialogs start after the files are chosen, so they record only what
    // the Start click causes.
    QSignalSpy login(g_signalProxy, &SignalProxy::signal_noticeShowLoginWidget);
    QSignalSpy request(g_signalProxy, &SignalProxy::signal_RequestAutoalignment);
    FakeDialogs dialogs;
    page->findChild<QPushButton *>(QStringLiteral("pushButton_Start"))->click();

    // A logged-out click asks for the login window once and goes no further: those rows expect
    // neither a message nor a request.
    QCOMPARE(login.count(), loggedIn ? 0 : 1);
    QCOMPARE(dialogs.questionsSeen(), message.isEmpty() ? QStringList() : QStringList{QStringLiteral("提示|") + message});
    QCOMPARE(request.count(), requested ? 1 : 0);
    if (requested) {
        QCOMPARE(request.at(0).at(0).toString(), media);
        // The request has a second argument on both pages; the media-alone page must leave it
        // empty.
        QCOMPARE(request.at(0).at(1).toString(), withScript ? script : QString());
    }
    // Only the media-alone page sets the job kind, to recognition.
    QCOMPARE(g_taskType, requested && !withScript);
}

// The same label switches between picture and name: picture at first, name after the choice,
// picture again after resetPage().
void TestTaskPages::resetForgetsChoice()
{
    UserSession::instance().setLogin(true);
    VideoOnlyWidget page;
    FileSelectWidget *media = selector(&page, "widget_VideoSelect");
    QVERIFY(!media->findChild<QLabel *>()->pixmap(Qt::ReturnByValue).isNull());
    choose(media, QStringLiteral("/m/a.mp4"));
    QCOMPARE(labelText(media), QStringLiteral("a.mp4"));
    page.resetPage();
    QCOMPARE(media->filePath(), QString());
    // The mode must survive the reset, or the next press on the selector would open no dialog.
    QCOMPARE(media->selectMode(), int(FileSelectWidget::MediaFile));
    QVERIFY(!media->findChild<QLabel *>()->pixmap(Qt::ReturnByValue).isNull());
}

void TestTaskPages::cards_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("page");  // signal_SwitchSrtPage argument, 0: task page tab
    QTest::addColumn<QString>("firstLine");
    QTest::addRow("with script") << "widget_Type1" << 1 << "我有视频+字幕稿";
    QTest::addRow("media alone") << "widget_Type2" << 2 << "我只有视频";
    QTest::addRow("batch") << "widget_Type3" << 0 << "创建批量任务";
}

void TestTaskPages::cards()
{
    QFETCH(QString, card);
    QFETCH(int, page);
    QFETCH(QString, firstLine);
    SrtTypechoiceWidget choice;
    auto *item = choice.findChild<SrtTasktypeITem *>(card);
    QVERIFY(item);
    QCOMPARE(item->findChild<QLabel *>(QStringLiteral("label_Firstline"))->text(), firstLine);
    QSignalSpy switched(&choice, &SrtTypechoiceWidget::signal_SwitchSrtPage);
    QSignalSpy tab(g_signalProxy, &SignalProxy::signal_clickTab);

    // Press sets the normal look; the release is the click.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(item, &enter);
    QVERIFY(item->findChild<QLabel *>(QStringLiteral("label_Firstline"))->styleSheet().contains("123, 187, 229"));
    QTest::mousePress(item, Qt::LeftButton);
    QVERIFY(item->findChild<QLabel *>(QStringLiteral("label_Firstline"))->styleSheet().contains("71, 179, 249"));
    // One sum covers both signals: the press alone must fire neither.
    QCOMPARE(switched.count() + tab.count(), 0);
    QTest::mouseRelease(item, Qt::LeftButton);

    if (page > 0) {
        QCOMPARE(switched.count(), 1);
        QCOMPARE(switched.at(0).at(0).toInt(), page);
        QCOMPARE(tab.count(), 0);
    } else {
        // The batch card does not switch the stack; it asks for a tab through the proxy instead.
        QCOMPARE(switched.count(), 0);
        QCOMPARE(tab.count(), 1);
        QCOMPARE(tab.at(0).at(0).toInt(), 4);
        QCOMPARE(tab.at(0).at(1).toInt(), 0);
    }
}

void TestTaskPages::quickStartStack()
{
    ProjectContentWidget panel;
    // isVisible() is false for a child of a hidden window, so the panel must be shown before the
    // button and title are checked.
    panel.show();
    auto *stack = panel.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    auto *back = panel.findChild<QToolButton *>(QStringLiteral("toolButton_Return"));
    auto *title = panel.findChild<QLabel *>(QStringLiteral("label_Quickstart"));
    QCOMPARE(stack->count(), 3);
    QVERIFY(qobject_cast<SrtTypechoiceWidget *>(stack->currentWidget()));
    QVERIFY(!back->isVisible() && title->isVisible());

    panel.slot_SwitchSrtPage(1);
    QVERIFY(qobject_cast<VideoSrtWidget *>(stack->currentWidget()));
    QVERIFY(back->isVisible() && !title->isVisible());
    panel.slot_SwitchSrtPage(2);
    QVERIFY(qobject_cast<VideoOnlyWidget *>(stack->currentWidget()));
    // The stack has three pages, so 7 is out of range and the current page has to stay.
    panel.slot_SwitchSrtPage(7);
    QVERIFY(qobject_cast<VideoOnlyWidget *>(stack->currentWidget()));

    // Back goes from page 2 straight to the first page, not to page 1.
    back->click();
    QCOMPARE(stack->currentIndex(), 0);
    QVERIFY(!back->isVisible() && title->isVisible());
}

void TestTaskPages::tabClickButton()
{
    TabClickButton button;
    auto *label = button.findChild<QLabel *>(QStringLiteral("label"));
    QCOMPARE(label->text(), QStringLiteral("测试按钮"));
    QCOMPARE(button.fillColor(), QColor(221, 221, 221));
    QVERIFY(label->styleSheet().contains("color:rgb(0,0,0)"));

    QSignalSpy clicked(&button, &TabClickButton::signal_click);
    QTest::mousePress(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton);
    // Two presses and one release give a count of 2, so the signal comes with the press and the
    // release adds nothing.
    QTest::mousePress(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(button.fillColor(), QColor(43, 120, 228));
    QVERIFY(label->styleSheet().contains("color:rgb(255,255,255)"));

    // Passing false also takes away the selected look left by the presses, so the fill returns to
    // grey.
    button.setText(QStringLiteral("全部"), false);
    QCOMPARE(label->text(), QStringLiteral("全部"));
    QCOMPARE(button.fillColor(), QColor(221, 221, 221));
    // Reads a rendered pixel, so the painting is checked as well as the property.
    const QImage image = button.grab().toImage();
    QCOMPARE(QColor(image.pixel(2, 2)), QColor(221, 221, 221));
}

void TestTaskPages::customTableViewLogsResize()
{
    CustomTableView view;
    QCOMPARE(view.objectName(), QStringLiteral("CustomTableView"));
    // Must come before the call. The test fails if this exact message never arrives.
    QTest::ignoreMessage(QtDebugMsg, "row:\t3\toldheight20\tnewheight35");
    // Calling by name works whatever the slot's access level, and gives false when no slot matches
    // the name and argument types.
    QVERIFY(QMetaObject::invokeMethod(&view, "rowResized", Q_ARG(int, 3), Q_ARG(int, 20), Q_ARG(int, 35)));
}

// Supplies main() with the application object that widgets need. The moc include has to follow
// because a Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestTaskPages)
#include "test_taskpages.moc"
