/*
 * Paints the cells of the subtitle table and decides how each one is edited. Columns 1 and 2 pass
 * through a QLineEdit as plain text in both directions; the other editable columns are left to
 * QItemDelegate.
 */
#include "customdelegate.h"

#include "appstate.h"

#include <QLineEdit>
#include <QPainter>

namespace {

bool isTimeColumn(const QModelIndex &index)
{
    return index.column() == 1 || index.column() == 2;
}

} // namespace

CustomDelegate::CustomDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

bool CustomDelegate::eventFilter(QObject *object, QEvent *event)
{
    return QItemDelegate::eventFilter(object, event);
}

void CustomDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    // The base class paints first, so the separator lies on top of the cell's background and
    // selection colour.
    QItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(QColor(188, 190, 189));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

QWidget *CustomDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    // Edits are taken into the list only once media is opened: before that a
    // cell is not editable at all.
    if (index.column() == 0 || !isMediaOpened())
        return nullptr;
    // The base class would choose the editor by the type of the cell's value; these columns get a
    // line edit whatever that type is.
    if (isTimeColumn(index))
        return new QLineEdit(parent);
    return QItemDelegate::createEditor(parent, option, index);
}

void CustomDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    // The cast gives null for an editor of another type, and the base class then fills it.
    if (isTimeColumn(index) && line) {
        line->setText(index.model()->data(index, Qt::EditRole).toString());
        return;
    }
    QItemDelegate::setEditorData(editor, index);
}

void CustomDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (isTimeColumn(index) && line) {
        // The text is handed to the model as typed; nothing is parsed or checked here.
        model->setData(index, line->text(), Qt::EditRole);
        return;
    }
    QItemDelegate::setModelData(editor, model, index);
}

void CustomDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                          const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
