#pragma once

#include <QItemDelegate>
#include <QModelIndex>

// Draws the script column: the row's script path, or an add-script button
// while a media row has none. A click on a media row's cell lets the user
// pick a text file for it; a conversion row's cell shows its subtitle only.
class ButtonDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit ButtonDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void signal_clicked(QModelIndex index, QString text);

private:
};
