/*
 * Paints table cells through the standard delegate and adds two things by column number. Columns 1
 * and 3 get their text shortened in initStyleOption, which the base paint calls, so the model
 * keeps the whole path. Column 4 gets a progress bar drawn over the cell that the base class has
 * already painted.
 */
#include "progressbardelegate.h"

#include "elidedpath.h"

#include <QApplication>
#include <QProgressBar>

ProgressBarDelegate::ProgressBarDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_bar(new QProgressBar)
{
    m_bar->setStyleSheet(QStringLiteral("QProgressBar{\tborder:none;\ttext-align: center;background:rgb(210, 225, 240);}"
                                        "QProgressBar::chunk{background: rgb(192, 192, 192);}"));
}

ProgressBarDelegate::~ProgressBarDelegate()
{
    // The bar was created without a parent, so it has to be deleted here.
    delete m_bar;
}

void ProgressBarDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != 1 && index.column() != 3)
        return;
    // The style draws the text inside a margin on each side.
    QStyle *style = option->widget ? option->widget->style() : QApplication::style();
    // Has to match the style's own text margin, or the style would shorten the text a second time.
    // With a margin of 3, a cell 200 pixels wide leaves 194 for the path.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    option->text = elidedPath(option->text, option->fontMetrics, option->rect.width() - 2 * margin);
}

void ProgressBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Cells draw without a focus frame, once.
    QStyleOptionViewItem copy(option);
    copy.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, copy, index);
    if (index.column() != 4)
        return;
    const int percent = index.data(Qt::DisplayRole).toInt();
    QStyleOptionProgressBar bar;
    if (option.widget)
        bar.initFrom(option.widget);
    // Set after initFrom, which fills in the rectangle of the whole widget. The bar is inset by 3
    // pixels at the sides and 6 above and below: a cell of 100 by 30 gets a bar of 94 by 18.
    bar.rect = QRect(option.rect.left() + 3, option.rect.top() + 6, option.rect.width() - 6, option.rect.height() - 12);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = percent;
    bar.text = QStringLiteral("%1%").arg(percent);
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter, m_bar);
}
