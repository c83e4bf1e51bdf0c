#include "mainwidget.h"

#include <QLabel>
#include <QVBoxLayout>

MainWidget::MainWidget(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("MainWidget"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("字幕"), this);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: rgb(192, 192, 192); font-size: 16pt; font-family: \"微软雅黑\";"));
    layout->addWidget(label);

    m_bottomTool = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint);
    m_bottomTool->setObjectName(QStringLiteral("BottomToolWidget"));
    m_bottomTool->resize(300, 40);
    m_bottomTool->hide();
}

void MainWidget::showBottomTool(bool b)
{
    m_bottomTool->setVisible(b);
}

void MainWidget::setSilbeWMove(int dx, int dy)
{
    m_bottomTool->move(m_bottomTool->pos() + QPoint(dx, dy));
}

void MainWidget::slot_Maxnormal(bool)
{
}

void MainWidget::slot_NoticeAutoalignment()
{
}

void MainWidget::slot_NoticeVoiceRecognition()
{
}

void MainWidget::slot_NoticeShowProcessOverlayWidget()
{
}

void MainWidget::slot_NoticeShowMargintimeAdjustWidget()
{
}

void MainWidget::slot_noticeShowBottomtoolWidget()
{
}

void MainWidget::slot_noticeGenerateSrtError()
{
}

void MainWidget::slot_closeLightBox()
{
}

void MainWidget::slot_noticeShowLoadProjectLayer(bool)
{
}

void MainWidget::updateWidget()
{
}
