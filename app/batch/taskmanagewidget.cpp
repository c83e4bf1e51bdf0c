/*
 * Joins the title bar to the task table and handles growing and restoring the window. Video tasks
 * announced on the hub go straight to the table widget, and the question before quitting is passed
 * on to it.
 */
#include "taskmanagewidget.h"
#include "ui_taskmanagewidget.h"

#include "batchautoalignwidget.h"
#include "projecttitlewidget.h"
#include "signalproxy.h"
#include "windowgeometry.h"

#include <QGuiApplication>
#include <QScreen>

TaskManageWidget::TaskManageWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TaskManageWidget)
{
    ui->setupUi(this);
    ui->widget_4->refreshLoginState();
    m_maximised = false;
    connect(ui->widget_4, &ProjectTitleWidget::signal_Maxnormal, this, &TaskManageWidget::slot_Maxnormal);
    connect(g_signalProxy, &SignalProxy::signal_addVideoTask, ui->widget, &BatchAutoalignWidget::slot_addVideoTask);
}

TaskManageWidget::~TaskManageWidget()
{
    delete ui;
}

bool TaskManageWidget::askToQuit()
{
    return ui->widget->askToQuit();
}

void TaskManageWidget::slot_Maxnormal(bool)
{
    // Inside a parent it is the parent that grows, and this page is then fitted to the area
    // returned.
    QWidget *window = parentWidget() ? parentWidget() : this;
    // The signal's argument is ignored: each call flips the page's own flag, which isMaximised()
    // reports.
    m_maximised = !m_maximised;
    const QRect area = setWindowMaximised(window, m_maximised);
    if (m_maximised && window != this)
        setGeometry(area.translated(0, -1));
}
