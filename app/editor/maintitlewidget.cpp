/*
 * Lays out the title bar of the editing page and turns its buttons and two shortcuts into actions.
 * Opening files, aligning and recognising end in a signal on g_signalProxy, while account and
 * window handling is passed to m_account and m_window. Those actions and the export do nothing
 * while g_taskRunning is set. Saving goes through saveOpenProject, and closePage decides whether
 * the page may be left, asking about a running job before it asks about the project.
 */
#include "maintitlewidget.h"

#include "appstate.h"
#include "dialogplacement.h"
#include "filefilters.h"
#include "filenamecheck.h"
#include "infotipwidget.h"
#include "projectsave.h"
#include "settings.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "srtsavewidget.h"
#include "titlebarbutton.h"
#include "userdialogs.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVariant>

MainTitleWidget::MainTitleWidget(QWidget *parent)
    : QWidget(parent)
    , m_logo(new QLabel(this))
    , m_spacer(new QLabel(QString(), this))
    , m_divider(new QLabel(this))
    , m_openMedia(makeTitleBarButton(this, "openmedia", QStringLiteral("打开媒体文件")))
    , m_openText(makeTitleBarButton(this, "opensrt", QStringLiteral("打开字幕文件")))
    , m_align(makeTitleBarButton(this, "autoalign", QStringLiteral("自动对齐")))
    , m_recognise(makeTitleBarButton(this, "voicerecog", QStringLiteral("语音识别")))
    , m_saveProject(makeTitleBarButton(this, "saveproject", QStringLiteral("保存工程")))
    , m_export(makeTitleBarButton(this, "exportsubtitle", QStringLiteral("导出字幕")))
    , m_repress(makeTitleBarButton(this, "repress", QStringLiteral("压制")))
    , m_account(this)
    , m_window(this)
{
    setFixedHeight(54);

    m_logo->setFixedSize(68, 41);
    m_logo->setPixmap(QPixmap(QStringLiteral(":/image/titlebar/logo1.png")));
    m_spacer->setFixedWidth(2);
    m_spacer->setStyleSheet(QStringLiteral("background-color:transparent"));
    m_divider->setFixedSize(1, 22);
    m_divider->setStyleSheet(QStringLiteral("background-color:rgb(57,86,110)"));
    m_account.userNameLabel()->setProperty("name", QStringLiteral("username"));

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    // The casts give the braced list a single element type; with labels and buttons mixed, the
    // loop could not deduce one.
    for (QWidget *w : {static_cast<QWidget *>(m_logo), static_cast<QWidget *>(m_spacer),
                       static_cast<QWidget *>(m_divider), static_cast<QWidget *>(m_openMedia),
                       static_cast<QWidget *>(m_openText), static_cast<QWidget *>(m_align),
                       static_cast<QWidget *>(m_recognise), static_cast<QWidget *>(m_saveProject),
                       static_cast<QWidget *>(m_export), static_cast<QWidget *>(m_repress)})
        layout->addWidget(w);
    // The stretch takes the spare width and so keeps the account and window buttons at the far end
    // of the bar.
    layout->addStretch(1);
    m_account.addTo(layout);
    m_window.addTo(layout);
    m_account.showSessionState();

    connect(m_openMedia, &QToolButton::clicked, this, &MainTitleWidget::slot_clickOpenMediafileButton);
    connect(m_openText, &QToolButton::clicked, this, &MainTitleWidget::slot_clickOpenSrtfileButton);
    connect(m_align, &QToolButton::clicked, this, &MainTitleWidget::slot_clickAutoalignButton);
    connect(m_recognise, &QToolButton::clicked, this, &MainTitleWidget::slot_clickVoiceRecogButton);
    connect(m_saveProject, &QToolButton::clicked, this, &MainTitleWidget::slot_clickSaveprojectButton);
    connect(m_export, &QToolButton::clicked, this, &MainTitleWidget::slot_clickExportsrtButton);
    connect(m_repress, &QToolButton::clicked, this, &MainTitleWidget::slot_clickRepressButton);
    connect(m_account.loginButton(), &QToolButton::clicked, this, &MainTitleWidget::slot_clickLoginButton);
    connect(m_account.registerButton(), &QToolButton::clicked, this, &MainTitleWidget::slot_clickRegButton);
    connect(m_account.personButton(), &QToolButton::clicked, this, &MainTitleWidget::slot_clickPersonCenterButton);
    connect(m_window.minimiseButton(), &QToolButton::clicked, this, &MainTitleWidget::slot_showMin);
    connect(m_window.restoreButton(), &QToolButton::clicked, this, &MainTitleWidget::showMaxNormal);
    connect(m_window.maximiseButton(), &QToolButton::clicked, this, &MainTitleWidget::showMaxNormal);
    connect(m_window.closeButton(), &QToolButton::clicked, this, &MainTitleWidget::slot_clickCloseButton);
    connect(m_account.moreButton(), &QToolButton::clicked, this, &MainTitleWidget::slot_clickMoreButton);
    connect(g_signalProxy, &SignalProxy::signal_LoginSuccess, this, &MainTitleWidget::slot_noticeLoginSuccess);
    connect(g_signalProxy, &SignalProxy::signal_NoticeLogout, this, &MainTitleWidget::slot_NoticeLogout);

    // Without a parent the tip is a window of its own, placed in screen coordinates. No parent
    // deletes it either, so the destructor has to.
    m_saveTip = new InfoTipWidget(nullptr);
    m_saveTip->hide();
    m_tipTimer = new QTimer(this);
    connect(m_tipTimer, &QTimer::timeout, this, &MainTitleWidget::slot_tipTimerout);

    auto *save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    // The key works whichever widget of this window has the focus, not only while the title bar
    // has it.
    save->setContext(Qt::WindowShortcut);
    connect(save, &QShortcut::activated, this, &MainTitleWidget::slot_clickSaveprojectButton);
    auto *exportKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+E")), this);
    exportKey->setContext(Qt::WindowShortcut);
    connect(exportKey, &QShortcut::activated, this, &MainTitleWidget::slot_clickExportsrtButton);
}

MainTitleWidget::~MainTitleWidget()
{
    delete m_saveTip;
}

// Compares the property "name", not the object name, and looks only at tool buttons that are
// direct children of the bar. Returns null when none matches.
QToolButton *MainTitleWidget::button(const QString &name) const
{
    for (QToolButton *b : findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (b->property("name").toString() == name)
            return b;
    return nullptr;
}


void MainTitleWidget::paintEvent(QPaintEvent *)
{
    m_window.paintBackground();
}

void MainTitleWidget::mousePressEvent(QMouseEvent *event)
{
    // Press, move and release are all passed on to m_window; the QWidget handlers are not called.
    m_window.press(event);
}

void MainTitleWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_window.release();
}

void MainTitleWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_window.move(event);
}

void MainTitleWidget::slot_showMin()
{
    m_window.minimiseWindow();
}

void MainTitleWidget::showMaxNormal()
{
    const bool normalSize = m_window.toggleMaxNormal();
    // The two signals carry opposite values: when toggleMaxNormal returns true, signal_Maxnormal
    // sends true and signal_taskManageTableResize sends false.
    emit signal_Maxnormal(normalSize);
    emit g_signalProxy->signal_taskManageTableResize(!normalSize);
}

void MainTitleWidget::slot_clickOpenMediafileButton()
{
    if (g_taskRunning)
        return;
    const QString path = userDialogs().openFile(this, QStringLiteral("打开音视频文件"), g_folderPath,
                                                      mediaFileFilter());
    if (!path.isEmpty())
        openMediaFile(path);
}

// The folder is remembered even when the file name is then refused. The check for a running job
// sits in the slot that shows the dialog, not here.
void MainTitleWidget::openMediaFile(const QString &path)
{
    rememberFolderOf(path);
    if (!isLocallyValidBaseName(path)) {
        userDialogs().notice(QStringLiteral("非法的文件名!"), this);
        return;
    }
    emit g_signalProxy->signal_SelectMediafile(path);
}

void MainTitleWidget::slot_clickOpenSrtfileButton()
{
    if (g_taskRunning)
        return;
    // The dialog comes before the question about unsaved edits, so cancelling it leaves the open
    // list alone and asks nothing.
    const QString path = userDialogs().openFile(this, QStringLiteral("打开文本文件"), g_folderPath,
                                                      textFileFilter());
    // The file's lines replace the open ones: unsaved edits are asked about first.
    if (path.isEmpty() || (hasUnsavedList() && !askToSaveOpenProject(this)))
        return;
    openTextFile(path);
}

// Asks nothing about unsaved edits; a caller has to do that first, as slot_clickOpenSrtfileButton
// does.
void MainTitleWidget::openTextFile(const QString &path)
{
    rememberFolderOf(path);
    emit g_signalProxy->signal_SelectTxtfile(path);
}

void MainTitleWidget::slot_clickAutoalignButton()
{
    if (!g_taskRunning)
        emit g_signalProxy->signal_NoticeAutoalignment();
}

void MainTitleWidget::slot_clickVoiceRecogButton()
{
    if (!g_taskRunning)
        emit g_signalProxy->signal_NoticeVoiceRecognition();
}

// Places the project beside its media file. baseName() ends at the first dot, so
// "/a/talk.part1.mp4" gives "/a/talk.qvpro". All three texts go into one arg() call, so a "%1"
// inside a file name is not taken for a placeholder.
QString MainTitleWidget::defaultProjectPath(const QString &mediaPath)
{
    const QFileInfo info(mediaPath);
    return QStringLiteral("%1/%2%3").arg(info.absolutePath(), info.baseName(), QStringLiteral(".qvpro"));
}

bool MainTitleWidget::saveProject()
{
    return saveOpenProject(this);
}

void MainTitleWidget::slot_clickSaveprojectButton()
{
    if (g_mediaPath.isEmpty() && !g_taskRunning) {
        userDialogs().notice(QStringLiteral("请先选择媒体文件！"), this);
        return;
    }
    if (!saveProject())
        return;
    // Centres the tip over the top-level window: with the window at x 100 and 1000 wide and a tip
    // 200 wide, x becomes 100 + 800 * 0.5 = 500.
    const QRect g = window()->geometry();
    m_saveTip->move(int(g.x() + (g.width() - m_saveTip->width()) * 0.5),
                    int(g.y() + (g.height() - m_saveTip->height()) * 0.5));
    m_saveTip->setTipText(QStringLiteral("保存成功"));
    m_saveTip->show();
    // Starting a running timer restarts it, so a second save while the tip is up shows it for a
    // full 1000 ms more.
    m_tipTimer->start(1000);
}

void MainTitleWidget::slot_tipTimerout()
{
    m_saveTip->hide();
    // The timer repeats by default; without this stop it would fire again every 1000 ms.
    m_tipTimer->stop();
}

// Tells whether there is a line worth exporting. The conversion to int drops the fraction, so a
// line counts only when its start or end is at least one second: 0.4 to 0.9 does not count, 0.4 to
// 1.2 does. An empty list gives false. The lock is held for the whole scan.
bool MainTitleWidget::hasTimedEntry()
{
    QMutexLocker lock(&g_srtEntriesMutex);
    for (const SrtEntry &entry : qAsConst(g_srtEntries))
        if (int(timeToSeconds(entry.start)) != 0 || int(timeToSeconds(entry.end)) != 0)
            return true;
    return false;
}

void MainTitleWidget::slot_clickExportsrtButton()
{
    if (g_taskRunning || !hasTimedEntry())
        return;
    ++m_exportRequests;
    m_exportWindow = new SrtSaveWidget(nullptr);
    // Positioned before it is shown, so the window does not appear somewhere else first and then
    // jump.
    placeOverWindowOf(m_exportWindow, this);
    m_exportWindow->show();
}

void MainTitleWidget::slot_clickRepressButton()
{
    emit g_signalProxy->signal_clickTab(PageConvert, 1);
}

// Returns false when the user decides to stay; g_taskRunning and the playback are then left as
// they were. audioSent only selects the wording of the first question: true warns that the job has
// already been charged, false says that nothing was uploaded or charged.
bool MainTitleWidget::closePage(bool audioSent)
{
    assertGuiThread();
    if (g_taskRunning) {
        Question stopJob = Question::confirm(
            audioSent ? QStringLiteral("当前任务正在进行中，并已经扣费，推荐您等待任务处理结束。强制关闭会丢失当前数据，并有可能造成未知错误，确认要关闭窗口并取消该任务吗?")
                      : QStringLiteral("当前任务正在准备音频，尚未上传，不会扣费。确认要关闭窗口并取消该任务吗?"));
        stopJob.okText = QStringLiteral("关闭并停止处理");
        stopJob.cancelText = QStringLiteral("继续处理");
        stopJob.buttonSize = QSize(118, 31);
        // Any reply other than Ok keeps the job and the page.
        if (userDialogs().ask(nullptr, stopJob) != Reply::Ok)
            return false;
    }
    // Without a media path there is no question about saving, and the close goes on.
    if (!g_mediaPath.isEmpty() && !askToSaveOpenProject(this))
        return false;
    if (isMediaOpened())
        emit g_signalProxy->signal_stopVideo();
    // Cleared only after both questions: a user who agrees to stop the job but then cancels at the
    // project question still has the job marked as running.
    g_taskRunning = false;
    return true;
}

void MainTitleWidget::slot_clickCloseButton()
{
    // The main window asks what every page's close asks.
    window()->close();
}

void MainTitleWidget::slot_clickLoginButton()
{
    // Nothing in the bar changes on this click; the name appears once signal_LoginSuccess reaches
    // slot_noticeLoginSuccess.
    TitleBarAccount::askLogin();
}

void MainTitleWidget::slot_clickRegButton()
{
    TitleBarAccount::askRegistration();
}

void MainTitleWidget::slot_clickPersonCenterButton()
{
    m_account.openPersonCenter();
}

void MainTitleWidget::slot_noticeLoginSuccess(QString strUserName)
{
    assertGuiThread();
    // The global is set along with the label, so code outside this bar can read the name too.
    g_userName = strUserName;
    m_account.showUserName(strUserName);
}

void MainTitleWidget::slot_NoticeLogout()
{
    m_account.showLoggedOut();
}

void MainTitleWidget::slot_clickMoreButton()
{
    m_account.openMoreOperations();
}
