/*
 * Paints the script cell and handles its clicks, telling the row kinds apart by TypeRole. A media
 * row without a script shows a picture of a button, and other cells show the path, shortened to
 * fit. The delegate leaves the model alone: a picked file goes out with signal_clicked, and the
 * receiver has to store it.
 */
#include "buttondelegate.h"

#include "appstate.h"
#include "batchtask.h"
#include "elidedpath.h"
#include "filefilters.h"
#include "tablemodel.h"
#include "userdialogs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

bool isConversionRow(const QModelIndex &index)
{
    return index.data(TableModel::TypeRole).toInt() == TaskTypeConversion;
}

} // namespace

ButtonDelegate::ButtonDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

void ButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // This override replaces the base class's paint(), so the selection colour has to be filled in
    // here.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    else
        drawBackground(painter, option, index);

    const QString script = index.data().toString();
    QStyle *style = QApplication::style();
    if (script.isEmpty() && !isConversionRow(index)) {
        const QPixmap image = QPixmap(QStringLiteral(":/image/batch/addtxt_normal.png"))
                                  .scaled(112, 24, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        style->drawItemPixmap(painter, option.rect, Qt::AlignLeft, image);
    } else {
        style->drawItemText(painter, option.rect, int(option.displayAlignment), QApplication::palette(), true,
                            elidedPath(script, option.fontMetrics, option.rect.width()));
    }
}

bool ButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    // A conversion row burns in the subtitle of its job; it takes no script.
    if (isConversionRow(index))
        return false;
    // Press and double-click count as handled without doing anything; the dialog waits for the
    // release, so one click opens it once.
    if (event->type() != QEvent::MouseButtonRelease)
        return true;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (!option.rect.contains(mouse->pos()))
        return true;
    const QString path = userDialogs().openFile(nullptr, QStringLiteral("打开文本文件"), g_folderPath, textFileFilter());
    // An empty path means the dialog was cancelled, and the row keeps the script it has.
    if (path.isEmpty())
        return false;
    emit signal_clicked(index, path);
    return true;
}
