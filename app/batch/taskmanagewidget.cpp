#include "taskmanagewidget.h"
#include "ui_taskmanagewidget.h"

#include "batchautoalignwidget.h"
#include "projecttitlewidget.h"
#include "signalproxy.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QRect availableAreaAt(const QPoint &point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);
}

} // namespace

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
    const QRect frame = window->geometry();
    const QRect area = availableAreaAt(QPoint(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2));
    if (m_maximised) {
        window->move(area.x() + (area.width() - 1280) / 2, area.y() + (area.height() - 720) / 2);
        window->resize(1280, 720);
        m_maximised = false;
    } else {
        window->setGeometry(area);
        if (window != this)
            setGeometry(area.x(), area.y() - 1, area.width(), area.height());
        m_maximised = true;
    }
}
