#pragma once

#include <QStyledItemDelegate>

class QProgressBar;

// Draws the task table's cells: the progress column as a bar with "n%" in its
// middle, the media and output paths shortened so their file names stay whole.
class ProgressBarDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ProgressBarDelegate(QObject *parent = nullptr);
    ~ProgressBarDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QProgressBar *m_bar;  // never shown; lends its style sheet to the style
};
