#include "subtitleprojectpage.h"

#include <QLabel>
#include <QVBoxLayout>

SubtitleProjectPage::SubtitleProjectPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SubtitleProjectPage"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("媒体"), this);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: rgb(192, 192, 192); font-size: 16pt; font-family: \"微软雅黑\";"));
    layout->addWidget(label);
}
