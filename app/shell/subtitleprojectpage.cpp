/*
 * Answers hub signals by changing the global paths, g_projectSetting and the shared subtitle
 * document, then switching to the editing tab. A new project empties them and an opened one fills
 * them from the project record. A job sets the media and, given a script, the lines, after keeping
 * the earlier pair in m_documentBeforeJob; the pair is put back if the job fails or does not
 * start, and dropped once its result is shown. These flows need the GUI thread and refuse to run
 * beside another job. The rest places pop-ups and checks for an update soon after start.
 */
#include "subtitleprojectpage.h"
#include "ui_subtitleprojectpage.h"

#include "appstate.h"
#include "browser.h"
#include "consumerecordwidget.h"
#include "dialogplacement.h"
#include "exchangeivcodewidget.h"
#include "filedownloader.h"
#include "loginwidget.h"
#include "moreoperate.h"
#include "persontipwidget.h"
#include "projectcontentwidget.h"
#include "projectsave.h"
#include "projecttitlewidget.h"
#include "regwidget.h"
#include "settings.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "subtitledocument.h"
#include "systemtipwidget.h"
#include "updatecheck.h"
#include "updatepwdwidget.h"
#include "userdialogs.h"
#include "usersession.h"
#include "windowgeometry.h"
#include "xmloperate.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPoint popupPosition(const QWidget *popup, const QPoint &p)
{
    // Centres the pop-up 16 pixels right of p and puts it 32 below. A 200 wide pop-up for p (500,
    // 40) lands at (416, 72).
    return QPoint(p.x() - popup->width() / 2 + 16, p.y() + 32);
}

} // namespace

SubtitleProjectPage::SubtitleProjectPage(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint)
    , ui(new Ui::SubtitleProjectPage)
{
    ui->setupUi(this);
    resize(1280, 665);

    // Created without a parent; setLayout() below makes it a child of the page, which then deletes
    // it.
    m_titleWidget = new ProjectTitleWidget(nullptr);
    connect(m_titleWidget, &ProjectTitleWidget::signal_Maxnormal, this, &SubtitleProjectPage::slot_Maxnormal);

    m_contentWidget = new ProjectContentWidget(this);

    m_layout = new QVBoxLayout;
    m_layout->addWidget(m_titleWidget);
    m_layout->addWidget(m_contentWidget);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setLayout(m_layout);

    m_personTip = new PersonTipWidget(nullptr);
    m_personTip->hide();
    m_moreOperate = new MoreOperate(nullptr);
    m_moreOperate->hide();

    m_loginWidget = new LoginWidget(nullptr);
    m_loginWidget->initAutoLogin();
    m_regWidget = new RegWidget(nullptr);

    connectHub();

    m_systemTip = new SystemTipWidget(nullptr);
    if (systemTipWanted())
        QTimer::singleShot(kSystemTipDelayMs, this, &SubtitleProjectPage::slot_showSystemtipW);

    // This timer repeats, so slot_checkTimerout() has to stop it.
    m_checkTimer = new QTimer(this);
    connect(m_checkTimer, &QTimer::timeout, this, &SubtitleProjectPage::slot_checkTimerout);
    m_checkTimer->start(kUpdateCheckDelayMs);
}

SubtitleProjectPage::~SubtitleProjectPage()
{
    // These windows are created without a parent, so Qt would not delete them with the page.
    // Pointers still null are harmless to delete. The downloader and the timer are children, but
    // deleting them here takes them off the child list, so they are not deleted twice.
    delete m_loginWidget;
    delete m_regWidget;
    delete m_personTip;
    delete m_updatePwdWidget;
    delete m_consumeRecordWidget;
    delete m_downloader;
    delete m_checkTimer;
    delete ui;
}

void SubtitleProjectPage::connectHub()
{
    connect(g_signalProxy, &SignalProxy::signal_NoticeNewProject, this, &SubtitleProjectPage::slot_NoticeNewProject);
    connect(g_signalProxy, &SignalProxy::signal_OpenNewProject, this, &SubtitleProjectPage::slot_OpenNewProject);
    connect(g_signalProxy, &SignalProxy::signal_RequestAutoalignment, this,
            &SubtitleProjectPage::slot_RequestAutoalignment);
    // A failed job brings the kept document back, while a job whose media is shown discards it.
    connect(g_signalProxy, &SignalProxy::signal_noticeGenerateSrtError, this,
            &SubtitleProjectPage::restoreDocumentBeforeJob);
    connect(g_signalProxy, &SignalProxy::signal_showJobMedia, this, &SubtitleProjectPage::jobDocumentShown);
    connect(g_signalProxy, &SignalProxy::signal_noticeShowLoginWidget, this,
            &SubtitleProjectPage::slot_noticeShowLoginWidget);
    connect(g_signalProxy, &SignalProxy::signal_noticeShowRegWidget, this,
            &SubtitleProjectPage::slot_noticeShowRegWidget);
    connect(g_signalProxy, &SignalProxy::signal_NoticeShowPersonCenterWidget, this,
            &SubtitleProjectPage::slot_OpenPersonInfoWidget);
    connect(g_signalProxy, &SignalProxy::signal_NoticeShowMoreOperateWidget, this,
            &SubtitleProjectPage::slot_OpenMoreOperateWidget);
    connect(g_signalProxy, &SignalProxy::signal_NoticeShowUpdatePwdWidget, this,
            &SubtitleProjectPage::slot_NoticeShowUpdatePwdWidget);
    connect(g_signalProxy, &SignalProxy::signal_NoticeShowConsumeRecordWidget, this,
            &SubtitleProjectPage::slot_NoticeShowConsumeRecordWidget);
    connect(g_signalProxy, &SignalProxy::signal_NoticeShowExchangeIvCodeWidget, this,
            &SubtitleProjectPage::slot_NoticeShowExchangeIvCodeWidget);
}

bool SubtitleProjectPage::systemTipWanted()
{
    const QString key = QStringLiteral("/BaseSet/ShowSystemTip");
    const QString value = getConfigValue(key);
    if (value.isEmpty()) {
        setConfigValue(key, QStringLiteral("1"));
        return true;
    }
    // Text that is not a number converts to 0, so it turns the tip off just as "0" does.
    return value.toInt() == 1;
}

void SubtitleProjectPage::slot_showSystemtipW()
{
    // Under the logo: the page's top-left on the screen, not inside the window.
    m_systemTip->move(mapToGlobal(QPoint(42, 46)));
    m_systemTip->show();
}

void SubtitleProjectPage::slot_Maxnormal(bool)
{
    // The signal's bool is ignored: the page flips its own m_maximised each time. When the page
    // sits inside another widget, it is that widget which is maximised, and the page is then
    // fitted to the returned area.
    QWidget *window = parentWidget() ? parentWidget() : this;
    m_maximised = !m_maximised;
    const QRect area = setWindowMaximised(window, m_maximised);
    if (m_maximised && window != this)
        setGeometry(area);
}

void SubtitleProjectPage::slot_noticeShowLoginWidget()
{
    m_loginWidget->fillRemembered();
    placeOverWindowOf(m_loginWidget, this);
    m_loginWidget->show();
}

void SubtitleProjectPage::slot_noticeShowRegWidget()
{
    openInBrowser(QUrl(QStringLiteral("http://%1/toRegister").arg(g_webSiteHost), QUrl::TolerantMode), this);
}

void SubtitleProjectPage::slot_OpenPersonInfoWidget(QPoint p)
{
    m_personTip->move(popupPosition(m_personTip, p));
    // Modality has to be set before show(); changing it on a visible window takes effect only
    // after it is hidden and shown again.
    m_personTip->setWindowModality(Qt::ApplicationModal);
    m_personTip->refresh();
    m_personTip->show();
}

void SubtitleProjectPage::slot_OpenMoreOperateWidget(QPoint p)
{
    m_moreOperate->move(popupPosition(m_moreOperate, p));
    m_moreOperate->setWindowModality(Qt::ApplicationModal);
    m_moreOperate->show();
}

void SubtitleProjectPage::slot_NoticeShowUpdatePwdWidget()
{
    // At most one such window exists: a second request destroys the earlier one and starts with a
    // fresh one.
    delete m_updatePwdWidget;
    m_updatePwdWidget = new UpdatePwdWidget(nullptr);
    placeOverWindowOf(m_updatePwdWidget, this);
    m_updatePwdWidget->show();
}

void SubtitleProjectPage::slot_NoticeShowConsumeRecordWidget()
{
    delete m_consumeRecordWidget;
    m_consumeRecordWidget = new ConsumeRecordWidget(nullptr);
    m_consumeRecordWidget->showBalance();
    m_consumeRecordWidget->setWindowModality(Qt::ApplicationModal);
    placeOverWindowOf(m_consumeRecordWidget, this);
    m_consumeRecordWidget->show();
}

void SubtitleProjectPage::slot_NoticeShowExchangeIvCodeWidget()
{
    // Deletes itself on close.
    auto *exchange = new ExchangeIvCodeWidget(nullptr);
    placeOverWindowOf(exchange, this);
    exchange->show();
}

void SubtitleProjectPage::updateScreenRect()
{
    assertGuiThread();
    g_screenRect = availableAreaOf(this);
}

// The flows below rewrite the paths and the subtitle list a running job uses.
bool SubtitleProjectPage::refuseWhileJobRuns()
{
    // True means the user has already been told, and the caller must return before it changes
    // anything.
    if (!g_taskRunning)
        return false;
    userDialogs().notice(QStringLiteral("当前有任务正在执行，请等待任务完成！"), this);
    return true;
}

void SubtitleProjectPage::slot_NoticeNewProject()
{
    assertGuiThread();
    if (refuseWhileJobRuns())
        return;
    // Asked before anything is cleared, so declining leaves the open project untouched.
    if (hasUnsavedList() && !askToSaveOpenProject(this))
        return;
    // Both project paths are cleared together. If m_openedProjectPath kept the old value, a later
    // failed open would make that project current again.
    g_currentProjectPath.clear();
    g_mediaPath.clear();
    g_wavPath.clear();
    g_exportSrtPath.clear();
    m_openedProjectPath.clear();
    g_mediaDuration = 0.0;
    setMediaOpened(false);
    setPlayPaused(false);
    // The empty list goes in marked as saved, so starting a new project does not itself count as
    // an edit.
    subtitleDocument().replace(DocumentContent(), SubtitleDocument::Saved::Yes);
    g_projectSetting.MultimediaFile.clear();
    g_projectSetting.CurrentPlayPos = 0.0;
    g_projectSetting.PlaySpeed = 0.0;
    g_projectSetting.WavFilePath.clear();
    g_projectSetting.ExportSrtFilePath.clear();
    // Sent after the state is emptied, so that receivers reading the globals find no media or
    // lines.
    emit g_signalProxy->signal_mediaClosed();
    updateScreenRect();
    emit g_signalProxy->signal_clickTab(PageEditor, 0);
}

void SubtitleProjectPage::slot_OpenNewProject()
{
    assertGuiThread();
    // A file that cannot be read left g_projectSetting with the data of the
    // project before; opening it would later save that data under this path.
    // One just read whole comes with its lines and is not read again (a
    // million lines take seconds).
    SrtEntryList lines;
    // The caller has already set g_currentProjectPath. Without ready lines, the probe only tells
    // whether the file can be read; the lines themselves come from g_projectSetting, which must
    // hold this project by now.
    if (!takeJustLoadedProject(g_currentProjectPath, &lines)) {
        _ProjectSetting probe;
        if (!XmlOperate().ReadProjectSetting(g_currentProjectPath, probe)) {
            g_currentProjectPath = m_openedProjectPath;
            userDialogs().notice(QStringLiteral("工程文件无效！"), this);
            return;
        }
        lines = entriesOfProjectLines(g_projectSetting.SrtListData);
    }
    if (refuseWhileJobRuns()) {
        // The new path was set before this slot ran, so a refusal has to put back the path of the
        // project still open.
        g_currentProjectPath = m_openedProjectPath;
        return;
    }
    m_openedProjectPath = g_currentProjectPath;

    g_mediaPath = g_projectSetting.MultimediaFile;
    g_wavPath = g_projectSetting.WavFilePath;
    g_exportSrtPath = g_projectSetting.ExportSrtFilePath;
    g_zoomFactor = g_projectSetting.TimeScaleValue;
    // The project's lines belong to no subtitle file. The document holds them
    // from now on: the project record keeps no copy.
    DocumentContent project;
    // The lines are moved, not copied, and the record's list is emptied after, so the document is
    // their one holder.
    project.lines = std::move(lines);
    g_projectSetting.SrtListData = QVector<SubtitleLine>();
    subtitleDocument().replace(std::move(project), SubtitleDocument::Saved::Yes);
    updateScreenRect();
    emit g_signalProxy->signal_clickTab(PageEditor, 0);
    emit g_signalProxy->signal_noticeShowLoadProjectLayer(true);

    m_loadTimer = new QTimer(this);
    connect(m_loadTimer, &QTimer::timeout, this, &SubtitleProjectPage::slot_gTimer);
    // The load waits for the event loop, which gives the editor tab and the loading layer a chance
    // to appear first.
    m_loadTimer->start(10);
}

void SubtitleProjectPage::slot_gTimer()
{
    emit g_signalProxy->signal_loadProject();
    // The timer would otherwise fire every 10 ms and load the project again.
    if (auto *timer = qobject_cast<QTimer *>(sender()))
        timer->stop();
}

void SubtitleProjectPage::keepDocumentForJob()
{
    // Has to run before the media path or the document is replaced, as the two are put back as a
    // pair.
    m_documentBeforeJob = EditorDocument{g_mediaPath, subtitleDocument().snapshot()};
}

void SubtitleProjectPage::restoreDocumentBeforeJob()
{
    assertGuiThread();
    if (!m_documentBeforeJob)
        return;
    // Taken out and reset first, so a second call finds nothing to do. A start that fails can come
    // here twice: through signal_noticeGenerateSrtError and again at the end of
    // slot_RequestAutoalignment().
    EditorDocument before = std::move(*m_documentBeforeJob);
    m_documentBeforeJob.reset();
    g_mediaPath = before.mediaPath;
    subtitleDocument().restore(std::move(before.document));
    if (g_mediaPath.isEmpty())
        emit g_signalProxy->signal_mediaClosed();
}

// The job's media and lines are shown: the earlier document is gone. Lines of
// other media are no longer the opened project's: saving asks for a new file
// instead of writing them over that project.
void SubtitleProjectPage::jobDocumentShown()
{
    assertGuiThread();
    // If a project with a.mp4 was open and the job ran on b.mp4, both paths are cleared. With the
    // same media they stay, and the new lines belong to the open project.
    if (m_documentBeforeJob && m_documentBeforeJob->mediaPath != g_mediaPath) {
        g_currentProjectPath.clear();
        m_openedProjectPath.clear();
    }
    // From here on, a late error signal can no longer undo the result.
    m_documentBeforeJob.reset();
}

void SubtitleProjectPage::slot_RequestAutoalignment(QString strMediaFile, QString strTxtfile)
{
    assertGuiThread();
    if (refuseWhileJobRuns())
        return;
    // A finished job replaces the open lines: unsaved edits are asked about
    // before anything is loaded or sent.
    if (hasUnsavedList() && !askToSaveOpenProject(this))
        return;
    if (!strTxtfile.isEmpty() && !isDocumentFile(strTxtfile)) {
        userDialogs().notice(QStringLiteral("文本格式不支持！"));
        return;
    }
    // Placed after the checks above, so their early returns leave nothing to put back.
    keepDocumentForJob();
    updateScreenRect();
    g_mediaPath = strMediaFile;
    // The script becomes the document the job starts from; it is never
    // written back, even a SubRip file. Recognition sends no script.
    if (!strTxtfile.isEmpty())
        subtitleDocument().open(readTextFileAside(strTxtfile), SubtitleDocument::OpenedFor::Job);
    // The document before comes back whole, not emptied by the refused script.
    if (!strTxtfile.isEmpty() && g_scriptLineTooLong) {
        // The flag counts only when a script was given, so a value left by an earlier script can't
        // stop a recognition job.
        restoreDocumentBeforeJob();
        userDialogs().notice(QStringLiteral("字幕文本中存在行内容过长，需作断行处理，然后重新开始！"), this);
        return;
    }
    // True for recognition, false for alignment. Set before the signals below, so that their
    // receivers can read it.
    g_taskType = strTxtfile.isEmpty();
    emit g_signalProxy->signal_clickTab(PageEditor, 0);
    // Whether the job started is read from g_taskRunning straight after the signal. Its receivers
    // must therefore run directly and set the flag before returning; with a queued connection a
    // job about to start would look refused, and its document would be rolled back.
    if (strTxtfile.isEmpty())
        emit g_signalProxy->signal_NoticeVoiceRecognition();
    else
        emit g_signalProxy->signal_NoticeAutoalignment();
    // Refused (not logged in, a question declined): the editor shows what it
    // showed before, not the new script under the old media.
    if (!g_taskRunning)
        restoreDocumentBeforeJob();
}

void SubtitleProjectPage::slot_checkTimerout()
{
    m_downloader = new FileDownloader(updateFileUrl(g_updateHost, g_updatePort), this);
    connect(m_downloader, &FileDownloader::downloaded, this, &SubtitleProjectPage::slot_downVersionFile);
    // Without this stop a further downloader would be created every 666 ms.
    m_checkTimer->stop();
    nudgeParentSize();
}

void SubtitleProjectPage::nudgeParentSize()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    // One pixel wider and back, such as 1280 to 1281 to 1280: the size ends unchanged, but the
    // parent goes through a real resize and lays out its contents again.
    window->resize(window->width() + 1, window->height());
    window->resize(window->width() - 1, window->height());
}

void SubtitleProjectPage::slot_downVersionFile()
{
    const UpdateInfo info = parseUpdateFile(m_downloader->downloadedData());
    // With no newer version the check ends without a message.
    if (!isNewerVersion(g_appVersion, info.version))
        return;
    Question question = Question::notice(QStringLiteral("软件有新版本，是否更新？"));
    question.title = QStringLiteral("软件更新");
    question.cancelText = QStringLiteral("下次吧");
    if (userDialogs().ask(this, question) != Reply::Ok)
        return;
    if (!startUpdater(info.url))
        qWarning() << "cannot start the updater" << updaterProgramPath();
    // This only ends the event loop: exec() returns 0 in runQuvexa(), which still stops the worker
    // threads and does the rest of its shutdown.
    QCoreApplication::exit(0);
}
