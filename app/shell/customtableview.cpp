/*
 * Sets up a table view from its form and writes the row and both heights of each rowResized call
 * to the debug log.
 */
#include "customtableview.h"
#include "ui_customtableview.h"

#include <QDebug>

CustomTableView::CustomTableView(QWidget *parent)
    : QTableView(parent)
    , ui(new Ui::CustomTableView)
{
    ui->setupUi(this);
}

CustomTableView::~CustomTableView()
{
    delete ui;
}

void CustomTableView::rowResized(int row, int oldHeight, int newHeight)
{
    qDebug().noquote().nospace() << "row:\t" << row << "\toldheight" << oldHeight << "\tnewheight" << newHeight;
}
