/*
 * Turns a mouse press on the widget into a file dialog and keeps the path that was accepted. The
 * press emits signal_OpenFileDialog, which the constructor ties to the slot that runs the dialog;
 * the mode chosen beforehand decides caption and filter. A cancelled or refused choice leaves the
 * earlier path and label untouched.
 */
#include "fileselectwidget.h"
#include "ui_fileselectwidget.h"

#include "appstate.h"
#include "filefilters.h"
#include "filenamecheck.h"
#include "settings.h"
#include "userdialogs.h"

#include <QFileInfo>
#include <QPainter>

FileSelectWidget::FileSelectWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FileSelectWidget)
{
    ui->setupUi(this);
    connect(this, &FileSelectWidget::signal_OpenFileDialog, this, &FileSelectWidget::slot_OpenFileDialog);
}

FileSelectWidget::~FileSelectWidget()
{
    delete ui;
}

void FileSelectWidget::setSelectMode(int mode)
{
    m_mode = mode;
}

QString FileSelectWidget::filePath() const
{
    return m_path;
}

// Only the path is forgotten; the label keeps its text or picture until setIconPixmap, clearIcon
// or a new choice changes it.
void FileSelectWidget::clearFilePath()
{
    m_path.clear();
}

void FileSelectWidget::setIconPixmap(const QPixmap &pixmap)
{
    ui->label_Info->setPixmap(pixmap);
}

void FileSelectWidget::clearIcon()
{
    ui->label_Info->clear();
}

// Nothing is cut off: a name longer than 13 characters is split into two paragraphs, so one of 20
// gives 13 and 7.
QString FileSelectWidget::elideFileName(const QString &fileName)
{
    const int lineLength = 13;
    if (fileName.size() <= lineLength)
        return fileName;
    // Both parts are escaped because the label reads this as HTML, where a & or < in a file name
    // would act as markup. Passing them in one arg() call also keeps a "%2" inside the name from
    // being replaced.
    return QStringLiteral("<html><head/><body><p>%1</p><p>%2</p></body></html>")
        .arg(fileName.left(lineLength).toHtmlEscaped(), fileName.mid(lineLength).toHtmlEscaped());
}

void FileSelectWidget::slot_OpenFileDialog()
{
    QString caption;
    QString filter;
    if (m_mode == MediaFile) {
        caption = QStringLiteral("打开音视频文件");
        filter = mediaFileFilter();
    } else if (m_mode == TextFile) {
        caption = QStringLiteral("打开文本文件");
        filter = textFileFilter();
    } else {
        // NoFile, or a mode outside the enum, makes a click do nothing.
        return;
    }
    const QString chosen = userDialogs().openFile(this, caption, g_folderPath, filter);
    if (chosen.isEmpty())
        return;

    const QFileInfo info(chosen);
    // Done before the name check, so a file refused below is passed on here as well.
    rememberFolderOf(chosen);

    if (!isLocallyValidBaseName(chosen)) {
        userDialogs().notice(QStringLiteral("非法的文件名!"));
        return;
    }
    m_path = chosen;
    ui->label_Info->setText(elideFileName(info.fileName()));
}

void FileSelectWidget::mousePressEvent(QMouseEvent *)
{
    emit signal_OpenFileDialog();
}

// The empty override keeps the release here; QWidget's own handler would ignore it and pass it to
// the parent.
void FileSelectWidget::mouseReleaseEvent(QMouseEvent *)
{
}

void FileSelectWidget::enterEvent(QEvent *)
{
    ui->label_Info->setStyleSheet(QStringLiteral("color: rgb(123, 187, 229);font: 75 14pt 微软雅黑"));
}

void FileSelectWidget::leaveEvent(QEvent *)
{
    ui->label_Info->setStyleSheet(QStringLiteral("color: rgb(71, 179, 249);font: 75 14pt 微软雅黑"));
}

void FileSelectWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(Qt::white, 1, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The outline runs along the rectangle's far edges, so the size is reduced to keep the right
    // and bottom lines inside: at width 100 the right line lies at x 98.
    painter.drawRoundedRect(QRect(0, 0, width() - 2, height() - 2), 3, 3, Qt::AbsoluteSize);
}
