/*
 * Gives the record tables one look and fills their rows. A table is set up first with its labels,
 * which fix the column count; the caller then creates a row before setRecordRow() fills it, with
 * the texts in label order.
 */
#include "recordtable.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

void setUpRecordTable(QTableWidget *table, const QStringList &labels)
{
    table->setColumnCount(labels.size());
    // The column count must be set before this, since labels are applied only to columns that
    // exist.
    table->setHorizontalHeaderLabels(labels);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setVisible(false);
    table->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar{background:rgb(220, 220,220); width: 16px;}"
        "QScrollBar::handle{background:rgb(180,180,180); border:2px solid transparent; border-radius:5px;}"
        "QScrollBar::handle:hover{background:rgb(112, 112,112);}"
        "QScrollBar::sub-line{background:transparent;}QScrollBar::add-line{background:transparent;}"
        // A long history's handle keeps a length the mouse can take, and
        // no part of it lies under a hidden arrow button.
        "QScrollBar::handle:vertical{min-height:20px;}"
        "QScrollBar::sub-line:vertical,QScrollBar::add-line:vertical{height:0px;}"));
}

void setRecordRow(QTableWidget *table, int row, const QStringList &texts)
{
    for (int column = 0; column < texts.size(); ++column) {
        auto *item = new QTableWidgetItem(texts.at(column));
        item->setTextAlignment(Qt::AlignCenter);
        // The table takes ownership of the item and deletes the one it replaces.
        table->setItem(row, column, item);
    }
}
