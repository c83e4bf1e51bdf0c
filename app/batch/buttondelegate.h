#pragma once

#include <QItemDelegate>
#include <QMap>
#include <QModelIndex>

// Draws the script column as an add-script button; a click on a cell lets the
// user pick a text file for it. A picked path is drawn in its cell from then on.
class ButtonDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit ButtonDelegate(QObject *parent = nullptr);

    QString chosenFile(const QModelIndex &index) const { return m_chosenFiles.value(index); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void signal_clicked(QModelIndex index, QString text);

private:
    QMap<QModelIndex, QString> m_chosenFiles;
};
