/*
 * Takes media files by drop or through a file dialog and announces them on the signal hub. Both
 * ways pass acceptName() first, which tells the user when a name is refused. The drop area itself
 * opens nothing; whoever listens to signal_SelectMediafile does.
 */
#include "videoselectwidget.h"
#include "ui_videoselectwidget.h"

#include "appstate.h"
#include "filefilters.h"
#include "filenamecheck.h"
#include "msgbox.h"
#include "settings.h"
#include "signalproxy.h"
#include "userdialogs.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

VideoSelectWidget::VideoSelectWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VideoSelectWidget)
{
    ui->setupUi(this);
    ui->label_drag->setHoverStyleEnabled(false);
    connect(ui->label_drag, &ClickLabel::signal_click, this, &VideoSelectWidget::slot_dragLabelclick);
    setAcceptDrops(true);
}

VideoSelectWidget::~VideoSelectWidget()
{
    delete ui;
}

// True when the base name passes; otherwise tells the user and returns false.
bool VideoSelectWidget::acceptName(const QString &path)
{
    if (isLocallyValidBaseName(path))
        return true;
    userDialogs().notice(QStringLiteral("非法的文件名!"), this);
    return false;
}

void VideoSelectWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Without this acceptance Qt delivers no dropEvent(), so drags that carry no URLs end here.
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void VideoSelectWidget::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        // toLocalFile() is empty for a URL that is not a local file, such as a web link; those are
        // skipped silently.
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            continue;
        // The first refused name ends the whole drop: of three files with a bad second one, the
        // first is announced and the third is not looked at.
        if (!acceptName(path))
            return;
        emit g_signalProxy->signal_SelectMediafile(path);
    }
}

void VideoSelectWidget::slot_dragLabelclick()
{
    const QString file = userDialogs().openFile(this, QStringLiteral("打开音视频文件"),
                                                g_folderPath, mediaFileFilter());
    if (file.isEmpty())
        return;
    // The folder is remembered even when the name is then refused, so the next dialog opens there.
    rememberFolderOf(file);
    if (acceptName(file))
        emit g_signalProxy->signal_SelectMediafile(file);
}
