/*
 * Collects a media file and a script file and, on the start button, sends both paths through the
 * global signal proxy. The start slot runs its checks in order and stops at the first that fails,
 * so a request carries two non-empty paths and a script that was not refused.
 */
#include "videosrtwidget.h"
#include "ui_videosrtwidget.h"

#include "logingate.h"
#include "scriptcheck.h"
#include "signalproxy.h"
#include "userdialogs.h"

#include <QDebug>

VideoSrtWidget::VideoSrtWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VideoSrtWidget)
{
    ui->setupUi(this);
    prepareSelectors();
    connect(ui->pushButton_Start, &QPushButton::clicked, this, &VideoSrtWidget::slot_clickStartButton);
}

VideoSrtWidget::~VideoSrtWidget()
{
    delete ui;
}

void VideoSrtWidget::prepareSelectors()
{
    ui->widget_VideoSelect->setSelectMode(FileSelectWidget::MediaFile);
    ui->widget_VideoSelect->setIconPixmap(QPixmap(QStringLiteral(":/image/right/video_bg.png")));
    ui->widget_TxtSelect->setIconPixmap(QPixmap(QStringLiteral(":/image/right/txt_bg.png")));
    ui->widget_TxtSelect->setSelectMode(FileSelectWidget::TextFile);
}

void VideoSrtWidget::resetPage()
{
    ui->widget_TxtSelect->clearIcon();
    ui->widget_VideoSelect->clearIcon();
    ui->widget_TxtSelect->clearFilePath();
    ui->widget_VideoSelect->clearFilePath();
    // Restores modes and placeholder pictures after both selectors were cleared, as the
    // constructor first set them.
    prepareSelectors();
}

void VideoSrtWidget::slot_clickStartButton()
{
    if (!passesLoginGate())
        return;
    const QString media = ui->widget_VideoSelect->filePath();
    const QString script = ui->widget_TxtSelect->filePath();
    // Media is checked first: with both paths empty, only the media notice appears.
    if (media.isEmpty()) {
        userDialogs().notice(QStringLiteral("请先选择媒体文件！"));
        return;
    }
    if (script.isEmpty()) {
        userDialogs().notice(QStringLiteral("请先选择文本文件！"));
        return;
    }
    // Needs a non-empty path, hence its place after the checks above. An empty result lets the
    // task go on; other text is shown as the reason.
    const QString refusal = emptyScriptRefusal(script);
    if (!refusal.isEmpty()) {
        userDialogs().notice(refusal, this);
        return;
    }
    qDebug().noquote() << media + QLatin1Char('\t') + script;
    emit g_signalProxy->signal_RequestAutoalignment(media, script);
}
