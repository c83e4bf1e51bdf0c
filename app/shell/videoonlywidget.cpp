/*
 * Lets the user pick one media file and, on the start button, asks for its processing through the
 * global signal proxy. The request goes out only after the login gate passes and a file is chosen.
 */
#include "videoonlywidget.h"
#include "ui_videoonlywidget.h"

#include "appstate.h"
#include "logingate.h"
#include "signalproxy.h"
#include "userdialogs.h"

VideoOnlyWidget::VideoOnlyWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VideoOnlyWidget)
{
    ui->setupUi(this);
    prepareSelector();
    connect(ui->pushButton_Start, &QPushButton::clicked, this, &VideoOnlyWidget::slot_clickStartButton);
}

VideoOnlyWidget::~VideoOnlyWidget()
{
    delete ui;
}

void VideoOnlyWidget::prepareSelector()
{
    ui->widget_VideoSelect->setSelectMode(FileSelectWidget::MediaFile);
    ui->widget_VideoSelect->setIconPixmap(QPixmap(QStringLiteral(":/image/right/video_bg.png")));
}

void VideoOnlyWidget::resetPage()
{
    ui->widget_VideoSelect->clearIcon();
    ui->widget_VideoSelect->clearFilePath();
    // Comes last, since clearIcon() has just run and the placeholder picture must be set again.
    prepareSelector();
}

void VideoOnlyWidget::slot_clickStartButton()
{
    assertGuiThread();
    if (!passesLoginGate())
        return;
    const QString media = ui->widget_VideoSelect->filePath();
    if (media.isEmpty()) {
        userDialogs().notice(QStringLiteral("请先选择媒体文件！"));
        return;
    }
    // Set before the emit, so that directly connected slots read the new task type.
    g_taskType = true;  // voice recognition
    emit g_signalProxy->signal_RequestAutoalignment(media, QString());
}
