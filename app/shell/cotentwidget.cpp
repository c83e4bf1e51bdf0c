/*
 * Builds the four pages, puts them into one stacked layout and lets the hub's signals choose the
 * visible page or move the frameless window. Closing is a chain of questions: the close event is
 * refused first, then the task page and the editor are asked in turn, and the event loop ends only
 * if both agree.
 */
#include "cotentwidget.h"
#include "ui_cotentwidget.h"

#include "convertvideowidget.h"
#include "mainwidget.h"
#include "signalproxy.h"
#include "subtitleprojectpage.h"
#include "taskmanagewidget.h"
#include "widgetfill.h"
#include "workerthreads.h"

#include <QCloseEvent>
#include <QStackedLayout>

CotentWidget::CotentWidget(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint)
    , ui(new Ui::CotentWidget)
{
    ui->setupUi(this);
    m_projectPage = new SubtitleProjectPage(nullptr);
    m_mainWidget = new MainWidget(nullptr);
    m_convertVideoWidget = new ConvertVideoWidget(nullptr);
    m_taskManageWidget = new TaskManageWidget(nullptr);

    m_stack = new QStackedLayout;
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The order of these calls fixes each page's index, and slot_clickTab relies on it when it
    // turns a tab number into an index by subtracting PageStart. A page added in between would
    // shift those after it.
    m_stack->addWidget(m_projectPage);
    m_stack->addWidget(m_mainWidget);
    m_stack->addWidget(m_convertVideoWidget);
    m_stack->addWidget(m_taskManageWidget);
    ui->verticalLayout->addLayout(m_stack);

    connect(g_signalProxy, &SignalProxy::signal_clickTab, this, &CotentWidget::slot_clickTab);
    connect(g_signalProxy, &SignalProxy::signal_moveWidget, this, &CotentWidget::slot_moveWidget);
    slot_clickTab(PageStart, 0);
}

CotentWidget::~CotentWidget()
{
    delete ui;
}

StatusWidget *CotentWidget::statusWidget() const
{
    return ui->statusW;
}

// The bottom tool is hidden first and shown again only for the editor, so no other page has to
// switch it off. An i outside PageStart to PageTasks still hides it but leaves the current page in
// place.
void CotentWidget::slot_clickTab(int i, int index)
{
    m_mainWidget->showBottomTool(false);
    if (i == PageEditor)
        m_mainWidget->showBottomTool(true);
    else if (i == PageConvert && index == 1)
        m_convertVideoWidget->loadCurrentProject();
    if (i >= PageStart && i <= PageTasks)
        m_stack->setCurrentIndex(i - PageStart);
}

void CotentWidget::slot_moveWidget(int dx, int dy)
{
    // dx and dy are offsets, not positions: a window at x 100 moved by 5 lands at 105, and the
    // editor page is handed the same offsets.
    move(x() + dx, y() + dy);
    m_mainWidget->setSilbeWMove(dx, dy);
}

void CotentWidget::closeEvent(QCloseEvent *event)
{
    // The window stays as it is: main tears it down after the event loop.
    event->ignore();
    // The running tasks first: the editor's questions end by stopping its video.
    if (m_taskManageWidget->askToQuit() && m_mainWidget->closePage())
        quitApplication();
}

void CotentWidget::paintEvent(QPaintEvent *event)
{
    fillWidget(this, QColor(21, 21, 21));
    QWidget::paintEvent(event);
}
