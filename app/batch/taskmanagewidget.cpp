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

void TaskManageWidget::slot_Maxnormal(bool)
{
    QWidget *window = parentWidget();
    if (!window)
        window = this;
    const QRect area = availableAreaOf(window);
    if (m_maximised) {
        restoreWindowSize(window, area);
        m_maximised = false;
    } else {
        window->setGeometry(area);
        if (window != this)
            setGeometry(area.x(), area.y() - 1, area.width(), area.height());
        m_maximised = true;
    }
}
