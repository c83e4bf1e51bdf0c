/*
 * Takes text files by drop or by click and hands their paths to the hub, which is the only way out
 * of this widget. A drop sends one signal per URL, a click at most one.
 */
#include "dragsrtwidget.h"
#include "ui_dragsrtwidget.h"

#include "appstate.h"
#include "filefilters.h"
#include "settings.h"
#include "signalproxy.h"
#include "userdialogs.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

DragSrtWidget::DragSrtWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DragSrtWidget)
{
    ui->setupUi(this);
    setAcceptDrops(true);
    // The label serves as a plain click area here, so it keeps its own style under the pointer.
    ui->label->setHoverStyleEnabled(false);
    connect(ui->label, &ClickLabel::signal_click, this, &DragSrtWidget::slot_Labelclick);
}

DragSrtWidget::~DragSrtWidget()
{
    delete ui;
}

void DragSrtWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the format is checked, not the file suffix; without the acceptance Qt would deliver no
    // drop.
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void DragSrtWidget::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls)
        emit g_signalProxy->signal_SelectTxtfile(url.toLocalFile());
}

void DragSrtWidget::slot_Labelclick()
{
    const QString file = userDialogs().openFile(this, QStringLiteral("打开文本文件"),
                                                g_folderPath, textFileFilter());
    // An empty path means no file was chosen, so the remembered folder stays and nothing is sent.
    if (file.isEmpty())
        return;
    rememberFolderOf(file);
    emit g_signalProxy->signal_SelectTxtfile(file);
}
