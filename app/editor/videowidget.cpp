#include "videowidget.h"

#include "appstate.h"
#include "signalproxy.h"
#include "videoselectwidget.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

VideoWidget::VideoWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_selectWidget = new VideoSelectWidget(this);
    layout->addWidget(m_selectWidget);
    m_fileLabel = new QLabel(this);
    m_fileLabel->setTextFormat(Qt::PlainText);
    m_fileLabel->setAlignment(Qt::AlignCenter);
    m_fileLabel->setStyleSheet(QStringLiteral("color: rgb(150, 150, 150); font-size: 14px; font-family: \"微软雅黑\";"));
    layout->addWidget(m_fileLabel);

    connect(g_signalProxy, &SignalProxy::signal_SelectMediafile, this, &VideoWidget::slot_SelectMediafile);
    connect(g_signalProxy, &SignalProxy::signal_stopVideo, this, &VideoWidget::slot_stopVideo);
    connect(g_signalProxy, &SignalProxy::signal_loadProject, this, &VideoWidget::slot_noticeloadproject);
}

QString VideoWidget::fileLabelText() const
{
    return m_fileLabel->text();
}

void VideoWidget::slot_SelectMediafile(QString strFile)
{
    // Other media (title bar or drop zone): the opened project no longer
    // describes what "save" would write.
    if (strFile != g_mediaPath)
        g_currentProjectPath.clear();
    g_mediaPath = strFile;
    m_selectWidget->hide();
    setMediaOpened(false);
    setPlayPaused(false);
    emit g_signalProxy->signal_startLoadwavfile(strFile);
    m_fileLabel->setText(QFileInfo(strFile).fileName());
}

void VideoWidget::slot_stopVideo()
{
    setPlayMode(-1);
    setPlayPaused(false);
    setMediaOpened(false);
}

void VideoWidget::slot_noticeloadproject()
{
    m_fileLabel->setText(QFileInfo(g_mediaPath).fileName());
    emit g_signalProxy->signal_startLoadwavfile(g_mediaPath);
    g_mediaDuration = g_projectSetting.TotalTime;
    emit g_signalProxy->signal_noticeShowLoadProjectLayer(false);
}

void VideoWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0));
    painter.end();
    QWidget::paintEvent(event);
}
