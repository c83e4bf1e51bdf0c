#include "batchautoalignwidget.h"
#include "ui_batchautoalignwidget.h"

#include "accountrequests.h"
#include "appstate.h"
#include "batchpaths.h"
#include "batchqueue.h"
#include "batchthread.h"
#include "buttondelegate.h"
#include "cvtvideowrapper.h"
#include "filefilters.h"
#include "infotipwidget.h"
#include "logingate.h"
#include "progressbardelegate.h"
#include "scriptcheck.h"
#include "projectliststore.h"
#include "runrecord.h"
#include "safefilewrite.h"
#include "sessionexpiry.h"
#include "settings.h"
#include "showinfolder.h"
#include "signalproxy.h"
#include "tablemodel.h"
#include "tasksquitquestion.h"
#include "userdialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

const char kHeaderStyle[] = "QHeaderView::section {height: 20px;font-size: 14px; font-family: Microsoft YaHei; "
                            "background-color: rgb(102,102,102);color:white;padding-left:2px; border: 1px solid "
                            "#6c6c6c;}";
const int kNormalWidths[] = {100, 250, 250, 250, 310};
const int kDefaultStatusWidth = 100;
const int kMinProgressWidth = 120;
const int kMinPathWidth = 120;

// Wide enough for the longest of the texts, and for "正在生成字幕..." at
// least, in the table's CJK font.
int statusColumnWidth(const QVector<BatchTask> &tasks)
{
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    int text = metrics.horizontalAdvance(QStringLiteral("正在生成字幕..."));
    for (const BatchTask &task : tasks)
        text = qMax(text, metrics.horizontalAdvance(task.statusText));
    return qMax(kDefaultStatusWidth, text + 28);
}

// What a waiting row shows once the network failed under the row before it.
QString networkPauseText()
{
    return QStringLiteral("已暂停：网络连接失败");
}

bool isWavFile(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0;
}

// Index of the first row of the kind (conversion or not) with the media path.
int findRow(const QString &mediaPath, bool conversion)
{
    for (int i = 0; i < g_batchTasks.size(); ++i) {
        const BatchTask &task = g_batchTasks.at(i);
        if ((task.type == TaskTypeConversion) == conversion && task.mediaPath == mediaPath)
            return i;
    }
    return -1;
}

} // namespace

BatchAutoalignWidget::BatchAutoalignWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::BatchAutoalignWidget)
    , m_model(nullptr)
    , m_batchThread(nullptr)
    , m_tipWidget(nullptr)
    , m_showInFolder([](const QString &path) { showInFolder(path); })
{
    ui->setupUi(this);
    batchQueue().clear();

    connect(ui->addMediaButton, &QToolButton::clicked, this, &BatchAutoalignWidget::slot_ClickaddMediaButton);
    connect(ui->toolButton_Delete, &QToolButton::clicked, this, &BatchAutoalignWidget::slot_clickDeleteButton);
    initTaskTable();
    connect(ui->toolButton_Start, &QToolButton::clicked, this, &BatchAutoalignWidget::slot_clickStartButton);
    connect(ui->toolButton_Pause, &QToolButton::clicked, this, &BatchAutoalignWidget::slot_clickPauseButton);
    connect(ui->toolButton_AllStart, &QToolButton::clicked, this, &BatchAutoalignWidget::slot_clickAllStartButton);
    connect(ui->toolButton_Allpause, &QToolButton::clicked, this, &BatchAutoalignWidget::slot_clickAllPauseButton);
    connect(ui->toolButton_cleartmp, &QToolButton::clicked, this, &BatchAutoalignWidget::slot_clickCleartmpButton);

    // A child of the page, so the window tree finds it when the program quits.
    m_batchThread = new BatchThread(this);
    connect(m_batchThread, &BatchThread::signal_noticeBatchProgress, this,
            &BatchAutoalignWidget::slot_noticeBatchProgress);
    connect(m_batchThread, &QThread::finished, this, &BatchAutoalignWidget::slot_Threadfinished);
    connect(m_batchThread, &BatchThread::signal_projectReady, this, &BatchAutoalignWidget::slot_projectReady);

    m_tipWidget = new InfoTipWidget(this);
    m_tipWidget->hide();

    connect(g_signalProxy, &SignalProxy::signal_noticeVideoConvertProgress, this,
            &BatchAutoalignWidget::slot_Convertprogress);
    connect(g_signalProxy, &SignalProxy::signal_noticefreshTasklist, this, &BatchAutoalignWidget::slot_ReSetModel);
    connect(&batchQueue(), &BatchQueue::changed, this, &BatchAutoalignWidget::slot_ReSetModel);
    connect(g_signalProxy, &SignalProxy::signal_taskManageTableResize, this,
            &BatchAutoalignWidget::setHeaderSection);
    connect(ui->tableView, &QTableView::doubleClicked, this, &BatchAutoalignWidget::slot_openFilePath);
}

BatchAutoalignWidget::~BatchAutoalignWidget()
{
    if (m_batchThread->isRunning()) {
        // Never destroy a running thread: let it delete itself when its job ends.
        m_batchThread->disconnect(this);
        m_batchThread->setParent(nullptr);
        connect(m_batchThread, &QThread::finished, m_batchThread, &QObject::deleteLater);
    }
    ui->tableView->viewport()->removeEventFilter(this);
    delete ui;
    delete m_model;
}

void BatchAutoalignWidget::initTaskTable()
{
    m_model = new TableModel;
    ui->tableView->setModel(m_model);
    m_model->setHeader({QStringLiteral("序号"), QStringLiteral("媒体文件"), QStringLiteral("文本文件"),
                        QStringLiteral("输出文件"), QStringLiteral("进度"), QStringLiteral("状态")});
    QHeaderView *header = ui->tableView->horizontalHeader();
    header->setStyleSheet(QString::fromUtf8(kHeaderStyle));
    header->setSectionsClickable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < 5; ++column)
        header->resizeSection(column, kNormalWidths[column]);
    header->resizeSection(5, kDefaultStatusWidth);
    fitStatusColumn();

    m_progressDelegate = new ProgressBarDelegate(ui->tableView);
    ui->tableView->setItemDelegate(m_progressDelegate);
    m_buttonDelegate = new ButtonDelegate(ui->tableView);
    ui->tableView->setItemDelegateForColumn(2, m_buttonDelegate);
    connect(m_buttonDelegate, &ButtonDelegate::signal_clicked, this, &BatchAutoalignWidget::slot_ClickaddTxtButton);

    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->tableView->verticalHeader()->hide();
    ui->tableView->setAlternatingRowColors(true);
    // A narrower table (a smaller window, a vertical scroll bar) refits the columns.
    ui->tableView->viewport()->installEventFilter(this);
    m_model->notifyLayoutChanged();
}

bool BatchAutoalignWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->tableView->viewport() && event->type() == QEvent::Resize)
        setHeaderSection(m_maximisedWidths);
    return QWidget::eventFilter(watched, event);
}

void BatchAutoalignWidget::setShowInFolder(ShowInFolder show)
{
    m_showInFolder = std::move(show);
}

bool BatchAutoalignWidget::isBusy() const
{
    return m_checkingSession || m_batchThread->isRunning() || batchQueue().running(BatchQueue::Kind::Media) >= 0;
}

bool BatchAutoalignWidget::askToQuit()
{
    TasksAtQuit tasks;
    tasks.alignmentRunning = isBusy();
    tasks.audioSent = m_batchThread->isRunning() && m_batchThread->audioSent();
    tasks.conversionRunning = CvtVideoWrapper::instance()->isRunning();
    for (int key : batchQueue().allKeys())
        tasks.waiting += batchQueue().state(key) == BatchQueue::State::Waiting;
    const QString text = tasksQuitQuestion(tasks);
    if (text.isEmpty())
        return true;
    Question quit = Question::confirm(text);
    quit.size = QSize(562, 190);
    quit.okText = QStringLiteral("退出并停止处理");
    quit.cancelText = QStringLiteral("继续处理");
    quit.buttonSize = QSize(118, 31);
    return userDialogs().ask(this, quit) == Reply::Ok;
}

void BatchAutoalignWidget::slot_ClickaddMediaButton()
{
    const QStringList paths = userDialogs().openFiles(this, QStringLiteral("打开音视频文件"), QString(), mediaFileFilter());
    if (paths.isEmpty())
        return;
    addMediaFiles(paths);
}

void BatchAutoalignWidget::addMediaFiles(const QStringList &paths)
{
    const bool single = paths.size() == 1;
    for (const QString &path : paths) {
        if (!isBatchMediaSuffix(path))
            continue;
        if (isWavFile(path)) {
            const QString stem = batchWavStem(path);
            if (!single && paths.contains(stem))
                continue;
            if (single && findRow(stem, false) >= 0) {
                userDialogs().ask(this, Question::information(QStringLiteral("音视频文件已经存在，不能重复添加!")));
                return;
            }
        }
        if (findRow(path, false) >= 0) {
            if (single) {
                userDialogs().ask(this, Question::information(QStringLiteral("音视频文件已经存在，不能重复添加!")));
                return;
            }
            continue;
        }
        QString script;
        if (ui->checkBox->isChecked() && QFileInfo::exists(batchSameNameScript(path)))
            script = batchSameNameScript(path);
        batchQueue().addMedia(path, script);
    }
}

void BatchAutoalignWidget::slot_addVideoTask(TaskItem item)
{
    if (!isBatchMediaSuffix(item.source))
        return;
    if (isWavFile(item.source) && findRow(batchWavStem(item.source), true) >= 0) {
        userDialogs().ask(this, Question::information(QStringLiteral("音视频文件已经存在，不能重复添加!")));
        return;
    }
    if (findRow(item.source, true) >= 0) {
        userDialogs().ask(this, Question::information(QStringLiteral("视频文件任务已经存在，请删除后再添加!")));
        return;
    }
    batchQueue().addConversion(item.name, item.source, item.subtitle, item.output, item.args);
}

QList<int> BatchAutoalignWidget::selectedRowsDescending() const
{
    QList<int> rows;
    for (const QModelIndex &index : ui->tableView->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    return rows;
}

void BatchAutoalignWidget::slot_clickStartButton()
{
    startRows(false);
}

void BatchAutoalignWidget::slot_clickAllStartButton()
{
    startRows(true);
}

void BatchAutoalignWidget::startRows(bool all)
{
    assertGuiThread();
    if (!passesLoginGate())
        return;
    if (batchQueue().size() == 0) {
        userDialogs().ask(this, Question::information(all ? QStringLiteral("请先添加任务") : QStringLiteral("请先添加文件")));
        return;
    }
    g_autoGenerateScript = false;
    const bool anyWithoutScript = std::any_of(g_batchTasks.cbegin(), g_batchTasks.cend(), [](const BatchTask &task) {
        return task.type != TaskTypeConversion && task.scriptPath.isEmpty();
    });
    if (anyWithoutScript) {
        Question question;
        question.qtBox = true;
        question.title = QStringLiteral("选择操作");
        question.text = QStringLiteral("当前列表中存在未指定字幕文稿的视频文件。你可以让系统直接根据音频自动生成字幕稿;"
                                       "或者你可以暂不处理它们，先让系统处理带有字幕稿的视频");
        question.cancelText = QStringLiteral("取消");
        question.okText = QStringLiteral("自动生成");
        question.noText = QStringLiteral("暂不处理");
        const Reply reply = userDialogs().ask(this, question);
        if (reply == Reply::Ok)
            g_autoGenerateScript = true;
        else if (reply == Reply::Cancel)
            return;
    }

    // A script without text is refused before its job starts.
    QList<int> keys;
    QStringList refusals;
    for (int key : targetKeys(all)) {
        const BatchTask task = batchQueue().task(key);
        // A conversion row's subtitle is no script.
        const bool script = task.type != TaskTypeConversion && !task.scriptPath.isEmpty();
        const QString refusal = script ? emptyScriptRefusal(task.scriptPath) : QString();
        if (refusal.isEmpty())
            keys << key;
        else
            refusals << refusal;
    }
    batchQueue().start(keys, g_autoGenerateScript);
    if (!refusals.isEmpty())
        userDialogs().notice(refusals.join(QLatin1Char('\n')), this);
    startNextRow();
}

void BatchAutoalignWidget::startNextRow()
{
    BatchQueue &queue = batchQueue();
    // The last row's thread may still be writing its files, or its session
    // still be checked; its end starts the next row.
    if (!m_checkingSession && !m_batchThread->isRunning() && queue.running(BatchQueue::Kind::Media) < 0) {
        const int key = queue.takeNext(BatchQueue::Kind::Media);
        if (key >= 0) {
            const BatchTask task = queue.task(key);
            // A row without a script is only queued for recognition.
            m_batchThread->setTask(task, task.scriptPath.isEmpty());
            m_batchThread->start(QThread::InheritPriority);
        }
    }
    CvtVideoWrapper::instance()->startNext();
}

void BatchAutoalignWidget::slot_clickPauseButton()
{
    pauseRows(false);
}

void BatchAutoalignWidget::slot_clickAllPauseButton()
{
    pauseRows(true);
}

// Waiting rows pause first, so the stopped conversion's runner takes none of them.
void BatchAutoalignWidget::pauseRows(bool all)
{
    const QList<int> keys = targetKeys(all);
    batchQueue().pause(keys);
    stopRunningConversion(keys, false);
    const int media = batchQueue().running(BatchQueue::Kind::Media);
    if (keys.contains(media) && m_batchThread->isRunning())
        pauseRunningMediaRow(media);
}

// A media job stops at once while it prepares the audio. Once the audio goes
// out the service's call cannot be cut short: the row runs to its end and
// keeps the result the service time was spent on.
void BatchAutoalignWidget::pauseRunningMediaRow(int key)
{
    if (m_batchThread->audioSent()) {
        batchQueue().announce(key, QStringLiteral("正在生成字幕，无法中途暂停"));
        return;
    }
    m_batchThread->requestInterruption();
    batchQueue().announce(key, QStringLiteral("正在暂停..."));
}

// A running conversion among the rows is stopped; its row pauses or goes.
void BatchAutoalignWidget::stopRunningConversion(const QList<int> &keys, bool remove)
{
    if (keys.contains(batchQueue().running(BatchQueue::Kind::Conversion)))
        CvtVideoWrapper::instance()->stop(remove);
}

// Every row, or the selected ones.
QList<int> BatchAutoalignWidget::targetKeys(bool all) const
{
    return all ? batchQueue().allKeys() : batchQueue().keysAt(selectedRowsDescending());
}

void BatchAutoalignWidget::slot_clickDeleteButton()
{
    const QList<int> keys = targetKeys(false);
    batchQueue().remove(keys);
    stopRunningConversion(keys, true);
}

void BatchAutoalignWidget::slot_clickCleartmpButton()
{
    Question question = Question::confirm(QStringLiteral("确认要清除缓存？"));
    question.size = QSize(350, 160);
    if (userDialogs().ask(this, question) != Reply::Ok)
        return;

    // An unset work folder would name the current directory. Files a
    // running instance (this one too) uses just now stay, and so do the old
    // contents kept for rewrites of the user's files.
    if (!g_tempWavFolder.isEmpty()) {
        const QDir folder(g_tempWavFolder);
        const QSet<QString> inUse = RunRecord::pathsOfLiveRuns(g_tempWavFolder);
        for (const QString &name : folder.entryList(QDir::Files)) {
            const QString path = QFileInfo(folder.filePath(name)).absoluteFilePath();
            if (!inUse.contains(path) && !isRewriteCopyName(name))
                QFile::remove(path);
        }
    }

    m_tipWidget->setTipText(QStringLiteral("缓存已清理"));
    const QPoint centre = mapToGlobal(rect().center());
    m_tipWidget->move(centre.x() - m_tipWidget->width() / 2, centre.y() - m_tipWidget->height() / 2);
    m_tipWidget->show();
    QTimer::singleShot(1000, m_tipWidget, &QWidget::hide);
}

void BatchAutoalignWidget::slot_ClickaddTxtButton(QModelIndex index, QString text)
{
    if (batchQueue().size() == 0)
        return;
    rememberFolderOf(text);
    batchQueue().setScript(batchQueue().keyAt(index.row()), text);
}

void BatchAutoalignWidget::slot_noticeBatchProgress(int, int pos, int total, QString strText)
{
    // One media row runs at a time: the reports belong to it wherever it has moved.
    const bool completion = pos == 1 && total == 1;
    batchQueue().progress(batchQueue().running(BatchQueue::Kind::Media), completion ? 100 : batchPercent(pos, total),
                          completion ? QStringLiteral("字幕已生成") : strText);
}

void BatchAutoalignWidget::slot_timeout()
{
}

void BatchAutoalignWidget::slot_Threadfinished()
{
    // The row is done once its files are written; a job without a result failed.
    const int key = batchQueue().running(BatchQueue::Kind::Media);
    if (m_batchThread->stopped()) {
        batchQueue().jobStopped(key);
    } else if (m_batchThread->failure().isEmpty()) {
        batchQueue().jobFinished(key);
    } else {
        // The row fails at once. The service refuses a job of an ended
        // session with a network error: once the session check finds it
        // ended, the row says so. The media rows still waiting would each
        // fail the same way, as they would on a network that is down, so
        // they pause until the user starts them again. The next row waits
        // for the check.
        batchQueue().jobFailed(key, m_batchThread->failure());
        const bool network = isNetworkFailure(m_batchThread->failureCode());
        m_checkingSession = true;
        checkSessionAfterFailure(
            m_batchThread->failureCode(), this,
            [this, key] {
                m_checkingSession = false;
                batchQueue().jobFailed(key, sessionEndedText());
                batchQueue().pauseWaiting(BatchQueue::Kind::Media);
                startNextRow();
            },
            [this, network] {
                m_checkingSession = false;
                if (network)
                    batchQueue().pauseWaiting(BatchQueue::Kind::Media, networkPauseText());
                startNextRow();
            });
        return;
    }
    startNextRow();
}

void BatchAutoalignWidget::slot_projectReady(ProjectItem item)
{
    addProjectListEntry(item, true);
    emit g_signalProxy->signal_UpdateList();
}

void BatchAutoalignWidget::slot_Convertprogress(QString tid, int iProgress)
{
    batchQueue().conversionProgress(tid, iProgress);
}

void BatchAutoalignWidget::slot_openFilePath(QModelIndex item)
{
    if (!item.isValid())
        return;
    const QString path = batchQueue().task(batchQueue().keyAt(item.row())).outputPath;
    if (!path.isEmpty() && QFileInfo::exists(path) && m_showInFolder)
        m_showInFolder(path);
}

void BatchAutoalignWidget::slot_ReSetModel()
{
    m_model->setTasks(batchQueue().tasks());
    m_model->notifyLayoutChanged();
    // Only a change of the texts refits: a width the user dragged stays.
    if (statusColumnWidth(m_model->tasks()) != m_statusWidth)
        fitStatusColumn();
}

// The status column takes what its texts need from the progress column
// beside it, so the row keeps its width; the progress bar keeps room for
// its percentage. Longer texts are elided, the failure in the tooltip.
void BatchAutoalignWidget::fitStatusColumn()
{
    QHeaderView *header = ui->tableView->horizontalHeader();
    m_statusWidth = statusColumnWidth(m_model->tasks());
    const int pair = header->sectionSize(4) + header->sectionSize(5);
    const int status = qMax(kDefaultStatusWidth, qMin(m_statusWidth, pair - kMinProgressWidth));
    header->resizeSection(4, pair - status);
    header->resizeSection(5, status);
    fitIntoView();
}

// Without a horizontal scroll bar, columns wider than the table would cut the
// status at the right edge. The status takes free room first, then room of
// the path columns (elided anyway, down to a minimum); only then is it cut
// short itself, its text elided with the failure in the tooltip.
void BatchAutoalignWidget::fitIntoView()
{
    if (!ui->tableView->isVisible())
        return;
    QHeaderView *header = ui->tableView->horizontalHeader();
    const int status = header->sectionSize(5);
    const int wanted = qMax(0, m_statusWidth - status);
    const int need = header->length() + wanted - ui->tableView->viewport()->width();
    int spare = 0;
    for (int column = 1; column <= 3; ++column)
        spare += qMax(0, header->sectionSize(column) - kMinPathWidth);
    const int taken = qBound(0, need, spare);
    int left = taken;
    for (int column = 1; column <= 3 && left > 0; ++column) {
        const int room = qMax(0, header->sectionSize(column) - kMinPathWidth);
        const int share = column == 3 ? left : int(qint64(taken) * room / spare);
        const int cut = qMin(room, qMin(left, share));
        header->resizeSection(column, header->sectionSize(column) - cut);
        left -= cut;
    }
    const int missing = qMax(0, need - (taken - left));
    header->resizeSection(5, qMax(kDefaultStatusWidth, status + wanted - missing));
}

void BatchAutoalignWidget::setHeaderSection(bool ismax)
{
    QHeaderView *header = ui->tableView->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    m_maximisedWidths = ismax;
    if (ismax) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const int w = ((screen ? screen->geometry().width() : 0) - 120) / 5;
        const int widths[] = {w - 200, w + 20, w + 20, w + 110, w + 50};
        for (int column = 0; column < 5; ++column)
            header->resizeSection(column, widths[column]);
    } else {
        for (int column = 0; column < 5; ++column)
            header->resizeSection(column, kNormalWidths[column]);
    }
    header->resizeSection(5, kDefaultStatusWidth);
    fitStatusColumn();
}

void BatchAutoalignWidget::reloadModel()
{
    batchQueue().clear();
}

int BatchAutoalignWidget::columnsWidth(int n) const
{
    int width = 0;
    for (int column = 0; column < n; ++column)
        width += ui->tableView->columnWidth(column);
    return width;
}

int BatchAutoalignWidget::rowsHeight(int n) const
{
    int height = ui->tableView->horizontalHeader()->height();
    for (int row = 0; row < n; ++row)
        height += ui->tableView->rowHeight(row);
    return height;
}
