/*
 * Shows the path carried by the latest signal_SelectMediafile. The label and m_filePath are set
 * together, and filePath() is empty until the first such signal; the path is not checked here.
 */
#include "mainstatuswidget.h"
#include "ui_mainstatuswidget.h"

#include "signalproxy.h"

MainStatusWidget::MainStatusWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MainStatusWidget)
{
    ui->setupUi(this);
    connect(ui->toolButton_OpenDir, &QToolButton::clicked, this, &MainStatusWidget::slot_clickOpendirButton);
    connect(g_signalProxy, &SignalProxy::signal_SelectMediafile, this, &MainStatusWidget::slot_SelectMediafile);
}

MainStatusWidget::~MainStatusWidget()
{
    delete ui;
}

void MainStatusWidget::slot_clickOpendirButton()
{
}

void MainStatusWidget::slot_SelectMediafile(QString strFile)
{
    m_filePath = strFile;
    ui->label_FilePath->setText(strFile);
}
