#include "projectcontentwidget.h"
#include "ui_projectcontentwidget.h"

#include "appstate.h"
#include "filefilters.h"
#include "preparedwav.h"
#include "projectlistitem.h"
#include "projectliststore.h"
#include "projectsave.h"
#include "settings.h"
#include "signalproxy.h"
#include "srttypechoicewidget.h"
#include "subtitledocument.h"
#include "threadwait.h"
#include "userdialogs.h"
#include "videoonlywidget.h"
#include "videosrtwidget.h"
#include "xmloperate.h"

#include <QFileInfo>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

ProjectContentWidget::ProjectContentWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ProjectContentWidget)
{
    ui->setupUi(this);
    // A missing or unreadable list file leaves the list empty.
    loadProjectList();
    refreshProjectList();
    ui->toolButton_Return->hide();
    ui->label_Reading->hide();

    m_typeChoicePage = new SrtTypechoiceWidget(nullptr);
    m_videoSrtPage = new VideoSrtWidget(nullptr);
    m_videoOnlyPage = new VideoOnlyWidget(nullptr);
    ui->stackedWidget->addWidget(m_typeChoicePage);
    ui->stackedWidget->addWidget(m_videoSrtPage);
    ui->stackedWidget->addWidget(m_videoOnlyPage);
    ui->stackedWidget->setCurrentWidget(m_typeChoicePage);

    connect(ui->toolButton_New, &QToolButton::clicked, this, &ProjectContentWidget::slot_clickNewButton);
    connect(ui->toolButton_Open, &QToolButton::clicked, this, &ProjectContentWidget::slot_clickOpenButton);
    connect(ui->toolButton_Clearall, &QToolButton::clicked, this, &ProjectContentWidget::slot_clickClearallButton);
    connect(m_typeChoicePage, &SrtTypechoiceWidget::signal_SwitchSrtPage, this, &ProjectContentWidget::slot_SwitchSrtPage);
    connect(ui->toolButton_Return, &QToolButton::clicked, this, &ProjectContentWidget::slot_clickReturnButton);
    connect(g_signalProxy, SIGNAL(signal_UpdateList()), this, SLOT(slot_ReturnFirstPage()));

    auto *openShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+O")), this);
    openShortcut->setContext(Qt::WindowShortcut);
    connect(openShortcut, &QShortcut::activated, this, &ProjectContentWidget::slot_clickOpenButton);
}

ProjectContentWidget::~ProjectContentWidget()
{
    delete ui;
}

void ProjectContentWidget::refreshProjectList()
{
    if (m_readingProject) {
        m_refreshAfterRead = true;
        return;
    }
    QLayout *list = ui->verticalLayout_3;
    while (QLayoutItem *item = list->takeAt(0)) {
        // A row may still be inside its own double-click handler.
        if (QWidget *row = item->widget())
            row->deleteLater();
        delete item;
    }
    m_endSpacer = nullptr;

    for (int i = 0; i < g_projectList.size(); ++i) {
        const ProjectItem &entry = g_projectList.at(i);
        auto *row = new ProjectListItem(nullptr);
        row->setIndex(i);
        row->setData(entry.name, entry.state ? QStringLiteral("字幕已生成") : QStringLiteral("字幕未生成"), entry.path);
        connect(row, &ProjectListItem::signal_DeleteItem, this, &ProjectContentWidget::slot_deleteProjectItem);
        connect(row, &ProjectListItem::signal_EnterProject, this, &ProjectContentWidget::slot_EnterProject);
        list->addWidget(row);
    }
    m_endSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    list->addItem(m_endSpacer);
    list->update();

    // A damaged list file is said once, when the window is up; the name of
    // the copy kept aside can be selected.
    Question damage = Question::notice(takeProjectListNotice());
    damage.size = QSize(520, 180);
    damage.selectableText = true;
    if (!damage.text.isEmpty())
        QTimer::singleShot(0, this, [this, damage] { userDialogs().ask(this, damage); });
}

void ProjectContentWidget::slot_clickNewButton()
{
    emit g_signalProxy->signal_NoticeNewProject();
}


// A running job owns the editor's list and project: another project must not
// be read into them meanwhile.
bool ProjectContentWidget::refuseWhileJobRuns()
{
    if (!g_taskRunning)
        return false;
    userDialogs().notice(QStringLiteral("当前有任务正在执行，请等待任务完成！"), this);
    return true;
}

// Asked before the other project is read: g_projectSetting must still hold
// the open one if the user saves it.
bool ProjectContentWidget::mayLeaveOpenProject()
{
    return !hasUnsavedList() || askToSaveOpenProject(this);
}

void ProjectContentWidget::slot_clickOpenButton()
{
    assertGuiThread();
    if (m_readingProject || refuseWhileJobRuns())
        return;
    const QString chosen = userDialogs().openFile(this, QStringLiteral("打开工程文件"), g_folderPath,
                                            QStringLiteral("工程文件(*.qvpro)"));
    if (chosen.isEmpty() || !mayLeaveOpenProject())
        return;
    rememberFolderOf(chosen);
    if (loadProject(chosen) != ProjectLoad::Loaded)
        return;

    ProjectItem entry;
    entry.name = QFileInfo(chosen).baseName();
    entry.state = true;
    entry.path = chosen;
    if (addProjectListEntry(entry))
        refreshProjectList();

    g_currentProjectPath = chosen;
    emit g_signalProxy->signal_OpenNewProject();
}

void ProjectContentWidget::slot_EnterProject(int i)
{
    assertGuiThread();
    if (m_readingProject || i < 0 || i >= g_projectList.size() || refuseWhileJobRuns())
        return;
    const ProjectItem entry = g_projectList.at(i);
    // 保存 in the question re-reads the list: i may no longer hold the entry.
    if (!mayLeaveOpenProject())
        return;
    if (!QFileInfo::exists(entry.path)) {
        userDialogs().notice(QStringLiteral("工程文件不存在！"), this);
        removeEntryAfterMessage(i, entry.path);
        return;
    }
    const ProjectLoad load = loadProject(entry.path);
    if (load == ProjectLoad::Invalid)
        removeEntryAfterMessage(i, entry.path);
    if (load != ProjectLoad::Loaded)
        return;
    g_currentProjectPath = entry.path;
    emit g_signalProxy->signal_OpenNewProject();
}

// The list may have been rebuilt while the message was up; remove the entry
// that was double-clicked, not whatever now sits at its old index.
void ProjectContentWidget::removeEntryAfterMessage(int i, const QString &projectPath)
{
    if (i >= g_projectList.size() || g_projectList.at(i).path != projectPath)
        i = projectListIndexOf(projectPath);
    if (i >= 0)
        slot_deleteProjectItem(i);
}

namespace {

// The project loadProject read last, until slot_OpenNewProject takes it.
struct LoadedProject
{
    QString path;
    SrtEntryList lines;
};
LoadedProject s_justLoaded;

} // namespace

bool takeJustLoadedProject(const QString &path, SrtEntryList *lines)
{
    LoadedProject loaded = std::move(s_justLoaded);
    s_justLoaded = LoadedProject();
    if (path.isEmpty() || path != loaded.path)
        return false;
    *lines = std::move(loaded.lines);
    return true;
}

// Reads the project on a thread while the window takes input, then puts it
// into g_projectSetting and settles its media and WAV. A file that cannot be
// read counts as invalid: the project opened before must not come back under
// this file's name.
ProjectContentWidget::ProjectLoad ProjectContentWidget::loadProject(const QString &projectPath)
{
    assertGuiThread();
    const quint64 replacements = subtitleDocument().replacements();
    const quint64 revision = subtitleDocument().revision();
    _ProjectSetting setting;
    SrtEntryList lines;
    bool read = false;
    const QPointer<ProjectContentWidget> alive(this);
    showReadingProject(true);
    // The lines are made into entries there too: a million take a while.
    runOnThreadWaiting(
        [&] {
            read = XmlOperate().ReadProjectSetting(projectPath, setting);
            lines = entriesOfProjectLines(setting.SrtListData);
            setting.SrtListData = QVector<SubtitleLine>();
        },
        QEventLoop::AllEvents);
    if (!alive)
        return ProjectLoad::Dropped;
    showReadingProject(false);
    if (!read || (setting.MultimediaFile.isEmpty() && lines.isEmpty())) {
        userDialogs().notice(QStringLiteral("工程文件无效！"), this);
        return ProjectLoad::Invalid;
    }
    if (!mayTakeReadProject(replacements, revision))
        return ProjectLoad::Dropped;
    g_projectSetting = std::move(setting);
    if (!QFileInfo::exists(g_projectSetting.MultimediaFile))
        askForMissingMedia(projectPath, lines);
    else if (!QFileInfo::exists(g_projectSetting.WavFilePath))
        prepareProjectWav();
    s_justLoaded = LoadedProject{projectPath, std::move(lines)};
    return ProjectLoad::Loaded;
}

// The window took input while the project was read. A document put in place
// meanwhile (a job's, another file's) is newer and stays; a job started
// meanwhile owns the editor; edits made meanwhile are asked about anew.
bool ProjectContentWidget::mayTakeReadProject(quint64 replacements, quint64 revision)
{
    if (subtitleDocument().replacements() != replacements)
        return false;
    if (refuseWhileJobRuns())
        return false;
    return subtitleDocument().revision() == revision || mayLeaveOpenProject();
}

// The list rests while a project is read and says so; a rebuild asked for
// meanwhile waits, since the row double-clicked is still inside its handler.
void ProjectContentWidget::showReadingProject(bool reading)
{
    m_readingProject = reading;
    ui->widget->setEnabled(!reading);
    ui->label_Reading->setVisible(reading);
    if (reading) {
        ui->widget->setCursor(Qt::BusyCursor);
        return;
    }
    ui->widget->unsetCursor();
    if (m_refreshAfterRead) {
        m_refreshAfterRead = false;
        refreshProjectList();
    }
}

void ProjectContentWidget::askForMissingMedia(const QString &projectPath, const SrtEntryList &lines)
{
    assertGuiThread();
    Question question;
    question.title = QStringLiteral("找不到媒体文件");
    question.text = QStringLiteral("无法定位当前工程指定的媒体文件，是否手动查找?");
    question.okText = QStringLiteral("查找文件");
    question.cancelText = QStringLiteral("忽略");
    if (userDialogs().ask(this, question) != Reply::Ok)
        return;

    const QString media = userDialogs().openFile(this, QStringLiteral("打开音视频文件"), g_folderPath, mediaFileFilter());
    if (media.isEmpty())
        return;
    rememberFolderOf(media);
    g_projectSetting.MultimediaFile = media;
    g_projectSetting.WavFilePath.clear();
    XmlOperate().WriteProjectSetting(projectPath, g_projectSetting, lines);
}

// The work WAV is named after the media's full path, so two "talk.mp4" in
// different folders never share one. Nothing is converted here: the editing
// page prepares the WAV on its worker thread when it loads the media, and a
// WAV prepared earlier in this session is taken as it is.
void ProjectContentWidget::prepareProjectWav()
{
    assertGuiThread();
    const QString media = g_projectSetting.MultimediaFile;
    QString wav = isWav16kMono(media) ? media : sessionPreparedWav(media);
    if (wav.isEmpty())
        wav = preparedWavPath(g_tempWavFolder, media);
    g_projectSetting.WavFilePath = wav;
}

void ProjectContentWidget::slot_deleteProjectItem(int i)
{
    if (m_readingProject)
        return;
    if (!removeProjectListEntry(i))
        return;
    refreshProjectList();
}

void ProjectContentWidget::slot_clickClearallButton()
{
    if (m_readingProject)
        return;
    clearProjectList();
    refreshProjectList();
}

void ProjectContentWidget::slot_ReturnFirstPage()
{
    refreshProjectList();
}

void ProjectContentWidget::slot_SwitchSrtPage(int iType)
{
    ui->label_Quickstart->hide();
    ui->toolButton_Return->show();
    if (iType == 1) {
        m_videoSrtPage->resetPage();
        ui->stackedWidget->setCurrentWidget(m_videoSrtPage);
    } else if (iType == 2) {
        m_videoOnlyPage->resetPage();
        ui->stackedWidget->setCurrentWidget(m_videoOnlyPage);
    }
    // Nudging the start page makes it repaint the new page at once.
    if (QWidget *page = parentWidget()) {
        page->move(1, 0);
        page->move(0, 0);
        page->repaint();
    }
}

void ProjectContentWidget::slot_clickReturnButton()
{
    ui->toolButton_Return->hide();
    ui->label_Quickstart->show();
    if (ui->stackedWidget->currentIndex() != 0)
        ui->stackedWidget->setCurrentIndex(0);
}
