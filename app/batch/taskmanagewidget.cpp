#include "taskmanagewidget.h"

#include <QLabel>
#include <QVBoxLayout>

TaskManageWidget::TaskManageWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TaskManageWidget"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("任务管理"), this);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: rgb(192, 192, 192); font-size: 16pt; font-family: \"微软雅黑\";"));
    layout->addWidget(label);
}

void TaskManageWidget::slot_Maxnormal(bool)
{
}
