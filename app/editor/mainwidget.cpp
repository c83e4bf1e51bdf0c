/*
 * Builds the editing page and runs its overlay, the light box, which cloud jobs share with the
 * loading layer. g_taskRunning settles who owns it: startJob sets the flag, slot_closeLightBox
 * clears it, and updateLoadingLayer keeps away while it is set. Requests arrive as g_signalProxy
 * signals, pass the checks in their slots and end in startJob or a dialog. The tool box is a
 * separate window, so event filters on the waveform, its ancestors and the light box decide where
 * it stands and whether it shows.
 */
#include "mainwidget.h"
#include "ui_mainwidget.h"

#include "appstate.h"
#include "audiowavewidget.h"
#include "bottomtoolwidget.h"
#include "dialogplacement.h"
#include "logingate.h"
#include "maincontentwidget.h"
#include "maintitlewidget.h"
#include "margintimeadjustwidget.h"
#include "playerwindow.h"
#include "qlightboxwidget.h"
#include "removeoverlaywidget.h"
#include "scriptcheck.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "srtprogresswidget.h"
#include "srtthread.h"
#include "userdialogs.h"
#include "videowidget.h"
#include "waveloader.h"
#include "windowgeometry.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The tool box's distance from the waveform's lower right corner.
constexpr int kToolBoxRight = 20;
constexpr int kToolBoxBottom = 55;

} // namespace

MainWidget::MainWidget(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint)
    , ui(new Ui::MainWidget)
{
    ui->setupUi(this);
    resize(1280, 665);

    m_titleWidget = new MainTitleWidget(nullptr);
    connect(m_titleWidget, &MainTitleWidget::signal_Maxnormal, this, &MainWidget::slot_Maxnormal);

    m_contentContainer = new QWidget;
    m_contentWidget = new MainContentWidget;
    auto *contentLayout = new QVBoxLayout(m_contentContainer);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(m_contentWidget);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_titleWidget);
    m_layout->addWidget(m_contentContainer, 1);

    connect(g_signalProxy, &SignalProxy::signal_NoticeAutoalignment, this, &MainWidget::slot_NoticeAutoalignment);
    connect(g_signalProxy, &SignalProxy::signal_NoticeVoiceRecognition, this,
            &MainWidget::slot_NoticeVoiceRecognition);
    connect(g_signalProxy, &SignalProxy::signal_NoticeShowProcessOverlayWidget, this,
            &MainWidget::slot_NoticeShowProcessOverlayWidget);
    connect(g_signalProxy, &SignalProxy::signal_NoticeShowMargintimeAdjustWidget, this,
            &MainWidget::slot_NoticeShowMargintimeAdjustWidget);
    connect(g_signalProxy, &SignalProxy::signal_noticeShowBottomtoolWidget, this,
            &MainWidget::slot_noticeShowBottomtoolWidget);
    connect(g_signalProxy, &SignalProxy::signal_noticeGenerateSrtError, this,
            &MainWidget::slot_noticeGenerateSrtError);
    connect(g_signalProxy, &SignalProxy::signal_loadwavefileFinished, this, &MainWidget::updateWidget);

    m_bottomTool = new BottomToolWidget(this);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A first position for a page centred on the primary screen; placeBottomTool replaces it
    // later. On a 1920x1080 screen with the 1280x665 page, the box's right edge lands at 320 +
    // 1280 - 20 = 1580 and its bottom at 207 + 720 - 110 = 817.
    m_bottomTool->move((screen.width() - width()) / 2 + 1280 - m_bottomTool->width() - 20,
                       (screen.height() - height()) / 2 + 720 - m_bottomTool->height() - 110);
    followWaveformCorner();

    // The light box is a child of the content container, not of the page, so it cannot cover the
    // title bar. Its show and hide events reach eventFilter.
    m_lightBox = new QLightBoxWidget(m_contentContainer, false);
    m_lightBox->installEventFilter(this);
    m_progressWidget = new SrtProgressWidget(nullptr);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(20, 0, 30, 0);
    m_closeButton = new QToolButton;
    m_closeButton->setFixedSize(40, 49);
    m_closeButton->setStyleSheet(QStringLiteral(
        "QToolButton{border-image:url(:/image/bottom/close_normal.png);}"
        "QToolButton:hover{border-image:url(:/image/bottom/close_hover.png);}"
        "QToolButton:pressed{border-image:url(:/image/bottom/close_normal.png);}"));
    connect(m_closeButton, &QToolButton::clicked, this, &MainWidget::slot_closeLightBox);
    grid->setRowStretch(0, 0);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 0);
    grid->addWidget(m_progressWidget, 1, 1);
    grid->addWidget(m_closeButton, 1, 2, Qt::AlignLeft | Qt::AlignBottom);
    // The panel and the close button were created without a parent; installing the layout makes
    // them children of the light box, which then deletes them.
    m_lightBox->setLayout(grid);

    connect(g_signalProxy, &SignalProxy::signal_noticeShowLoadProjectLayer, this,
            &MainWidget::slot_noticeShowLoadProjectLayer);
    followWaveLoader();
    // The page is not visible yet, so this keeps the tool box hidden until the show event in
    // event() asks again.
    updateToolBox();
}

// While the waveform's WAV is prepared the loading layer covers the content,
// its indicator spinning and its bar showing the preparation's progress; the
// title bar stays usable.
void MainWidget::followWaveLoader()
{
    WaveLoader *loader = m_contentWidget->audioWaveWidget()->waveLoader();
    connect(loader, &WaveLoader::started, this, [this] {
        // The flag is recorded even during a job, but the job's bar and close button are left
        // alone.
        m_preparingWave = true;
        if (!g_taskRunning) {
            m_progressWidget->setProgressValue(0);
            m_closeButton->show();  // stops the preparation
        }
        updateLoadingLayer();
    });
    connect(loader, &WaveLoader::progress, this, [this](int percent) {
        if (!g_taskRunning)  // the job's own progress stays on the bar
            m_progressWidget->setProgressValue(percent);
    });
    // Both outcomes end the same way. The flag is cleared first, so the layer goes unless a
    // project is still loading.
    const auto ended = [this] {
        m_preparingWave = false;
        updateLoadingLayer();
    };
    connect(loader, &WaveLoader::loaded, this, ended);
    connect(loader, &WaveLoader::cancelled, this, ended);
}

// Derives the whole layer from two flags, so project loading and wave preparation may overlap and
// end in either order. With both set, the project text wins and the movie stays visible; with only
// the project loading, the movie is hidden.
void MainWidget::updateLoadingLayer()
{
    if (g_taskRunning)
        return;  // the job panel owns the overlay
    const bool shown = m_projectLoading || m_preparingWave;
    m_progressWidget->setMovieHidden(shown && !m_preparingWave);
    if (!shown)
        m_progressWidget->setTipText(QString());
    else if (m_projectLoading)
        m_progressWidget->setTipText(QStringLiteral("正在打开工程..."));
    else
        m_progressWidget->setTipText(QStringLiteral("正在准备音频..."));
    m_progressWidget->setBusy(shown);
    // Showing or hiding the layer also reaches eventFilter, which updates the video and the tool
    // box.
    m_lightBox->setVisible(shown);
}

MainWidget::~MainWidget()
{
    // The dialog has no parent, so the page must delete it. The QPointer is null if it is already
    // gone, and deleting null does nothing.
    delete m_marginWidget;
    delete ui;
}

QWidget *MainWidget::bottomToolWidget() const
{
    return m_bottomTool;
}

void MainWidget::showBottomTool(bool b)
{
    // Only the wish is stored here. If the page is hidden or covered, the box appears later, when
    // an event runs updateToolBox again.
    m_toolBoxWanted = b;
    updateToolBox();
}

// The tool box is a window of its own: it would stay on top of the loading
// layer and of the other pages. It shows only over the visible, uncovered page.
void MainWidget::updateToolBox()
{
    // isHidden asks about the light box itself; isVisible would also depend on its parents.
    const bool shown = m_toolBoxWanted && isVisible() && m_lightBox->isHidden();
    if (shown)
        placeBottomTool();
    m_bottomTool->setVisible(shown);
}

// The distances are ignored because the position is computed afresh from the current geometry, so
// no error can add up during a drag.
void MainWidget::setSilbeWMove(int, int)
{
    placeBottomTool();
}

// The tool box is a window of its own, so nothing carries it along: it is put
// back at the waveform's corner whenever the main window or the waveform
// moves or changes size, whoever moved it (the title bar, the window manager).
void MainWidget::placeBottomTool()
{
    QWidget *top = window();
    QWidget *wave = m_contentWidget->audioWaveWidget();
    // Adds the waveform's corner inside the window to the window's screen position, without its
    // frame. With the window at (100, 50) and the corner at (1280, 600), the result is (1380,
    // 650); a tool box of 300x60 then moves to (1060, 535).
    const QPoint corner = top->geometry().topLeft() + wave->mapTo(top, QPoint(wave->width(), wave->height()));
    m_bottomTool->move(corner - QPoint(m_bottomTool->width() + kToolBoxRight, m_bottomTool->height() + kToolBoxBottom));
}

// The waveform and every widget between it and the window, the window too.
void MainWidget::followWaveformCorner()
{
    // Runs again after each change of parent. Installing the same filter twice on an object does
    // not make it fire twice, so repeated calls are harmless.
    for (QWidget *w = m_contentWidget->audioWaveWidget(); w; w = w->parentWidget())
        w->installEventFilter(this);
}

bool MainWidget::event(QEvent *event)
{
    // The page is put into the main window after it was built.
    if (event->type() == QEvent::ParentChange)
        followWaveformCorner();
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        updateToolBox();
    return result;
}

bool MainWidget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_lightBox) {
        if (type == QEvent::Show || type == QEvent::Hide) {
            // The player window is told when the layer covers the video and when it no longer
            // does.
            m_contentWidget->videoWidget()->playerWindow()->setVideoCovered(type == QEvent::Show);
            updateToolBox();
        }
    } else if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show
               || type == QEvent::WindowStateChange) {
        // Any watched widget may shift the corner, so each of them triggers a full placement. The
        // event is not consumed.
        placeBottomTool();
    }
    return QWidget::eventFilter(watched, event);
}

// The argument is ignored: each call flips m_maximised. Without a parent window nothing happens
// and the flag keeps its value.
void MainWidget::slot_Maxnormal(bool)
{
    QWidget *w = parentWidget();
    if (!w)
        return;
    m_maximised = !m_maximised;
    const QRect a = setWindowMaximised(w, m_maximised);
    if (m_maximised)
        setGeometry(a.translated(0, -1));
}

bool MainWidget::hasTimedStart()
{
    QMutexLocker lock(&g_srtEntriesMutex);
    // int() drops the fraction, so a start at 0.9 seconds does not count and one at 1.0 does. The
    // lock is held for the whole walk and released on either return.
    for (const SrtEntry &entry : qAsConst(g_srtEntries))
        if (int(timeToSeconds(entry.start)) > 0)
            return true;
    return false;
}

// Checks run from the cheapest refusal to the question about losing data, so the user is asked to
// confirm only when the job could really start. hasTimedStart has released the list's lock before
// that dialog opens.
void MainWidget::slot_NoticeAutoalignment()
{
    if (g_taskRunning || !passesLoginGate())
        return;
    if (g_mediaPath.isEmpty()) {
        userDialogs().notice(QStringLiteral("请先选择媒体文件！"), this);
        return;
    }
    if (g_textPath.isEmpty()) {
        userDialogs().notice(QStringLiteral("请先选择文本文件！"), this);
        return;
    }
    const QString refusal = emptyScriptRefusal(g_textPath);
    if (!refusal.isEmpty()) {
        userDialogs().notice(refusal, this);
        return;
    }
    if (hasTimedStart()
        && !userDialogs().confirm(QStringLiteral("当前字幕已有时间轴信息，再次执行自动对齐，会清除现有时间轴数据，并应用服务器传回的新数据，是否继续?")))
        return;
    startJob(false);
}

void MainWidget::slot_NoticeVoiceRecognition()
{
    if (g_taskRunning || !passesLoginGate())
        return;
    if (g_mediaPath.isEmpty()) {
        userDialogs().notice(QStringLiteral("请先选择媒体文件！"));
        return;
    }
    // Recognition replaces the text as well as the times, so any entry calls for the question,
    // even one without a time. No script file is needed.
    bool hasEntries = false;
    {
        // The inner block ends the lock before the dialog opens; otherwise the list would stay
        // locked while the user decides.
        QMutexLocker lock(&g_srtEntriesMutex);
        hasEntries = !g_srtEntries.isEmpty();
    }
    if (hasEntries
        && !userDialogs().confirm(QStringLiteral("当前字幕已有字幕和时间轴信息，再次执行语音识别，会清除现有字幕稿和时间轴数据，并应用服务器传回的新数据，是否继续?")))
        return;
    startJob(true);
}

// The slots above have done the checks; this only starts the job. True means recognition, false
// alignment.
void MainWidget::startJob(bool recognition)
{
    assertGuiThread();
    // Removes a text that the loading layer may have left on the shared panel.
    m_progressWidget->setTipText(QString());
    // The kind of job is stored before startTask, so it is in place when the panel begins.
    g_taskType = recognition;
    // A running job offers no close button; slot_noticeGenerateSrtError brings it back.
    m_closeButton->hide();
    m_lightBox->show();
    m_progressWidget->startTask();
    g_taskRunning = true;
}

void MainWidget::slot_NoticeShowProcessOverlayWidget()
{
    // Deletes itself when it closes.
    auto *overlay = new RemoveOverlayWidget(nullptr);
    placeOverWindowOf(overlay, this);
    overlay->show();
}

void MainWidget::slot_NoticeShowMargintimeAdjustWidget()
{
    // At most one dialog exists at a time, and each request starts from a new one with the form's
    // initial values.
    delete m_marginWidget;
    m_marginWidget = new MarginTimeAdjustWidget(nullptr);
    placeOverWindowOf(m_marginWidget, this);
    m_marginWidget->show();
}

void MainWidget::slot_noticeShowBottomtoolWidget()
{
    showBottomTool(true);
}

// The layer stays up and g_taskRunning stays set after an error. The user's click on the button
// leads to slot_closeLightBox, which ends both.
void MainWidget::slot_noticeGenerateSrtError()
{
    m_closeButton->show();
}

bool MainWidget::closePage()
{
    // audioSent is read at the moment of closing, so the questions match how far the job has come.
    return m_titleWidget->closePage(m_progressWidget->srtThread()->audioSent());
}

void MainWidget::slot_closeLightBox()
{
    assertGuiThread();
    // The waveform's preparation goes with its layer, ffmpeg too, so that no
    // later job waits behind it.
    if (m_preparingWave)
        m_contentWidget->audioWaveWidget()->waveLoader()->cancel();
    // Hiding comes first: showBottomTool finds the page uncovered and can show the box at once.
    m_lightBox->hide();
    showBottomTool(true);
    // Gives the overlay back to updateLoadingLayer and lets the next job past its first check.
    g_taskRunning = false;
}

void MainWidget::slot_noticeShowLoadProjectLayer(bool b)
{
    m_projectLoading = b;
    updateLoadingLayer();
}

void MainWidget::updateWidget()
{
    // Growing and shrinking by one pixel forces two resizes and ends at the old size: 1280x665
    // becomes 1281x666, then 1280x665 again, since the second line reads the grown size.
    resize(width() + 1, height() + 1);
    resize(width() - 1, height() - 1);
}
