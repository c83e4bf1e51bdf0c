/*
 * Builds the page from its form and hands out three widgets created by that form; they are
 * destroyed with the page, so callers must not delete them.
 */
#include "maincontentwidget.h"
#include "ui_maincontentwidget.h"

MainContentWidget::MainContentWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MainContentWidget)
{
    ui->setupUi(this);
}

MainContentWidget::~MainContentWidget()
{
    delete ui;
}

VideoWidget *MainContentWidget::videoWidget() const
{
    return ui->widget_video;
}

SrtListWidget *MainContentWidget::srtListWidget() const
{
    return ui->widget_srtlist;
}

AudioWaveWidget *MainContentWidget::audioWaveWidget() const
{
    return ui->widget_audiowave;
}
