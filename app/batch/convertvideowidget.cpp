#include "convertvideowidget.h"

#include <QLabel>
#include <QVBoxLayout>

ConvertVideoWidget::ConvertVideoWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ConvertVideoWidget"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("压制"), this);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: rgb(192, 192, 192); font-size: 16pt; font-family: \"微软雅黑\";"));
    layout->addWidget(label);
}

void ConvertVideoWidget::initDefaultPresets()
{
}

void ConvertVideoWidget::loadCurrentProject()
{
    ++m_loadRequests;
}

void ConvertVideoWidget::slot_clickStartButton()
{
}
