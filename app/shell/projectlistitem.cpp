/*
 * Draws one row of the project list and reports a delete click or a double click together with the
 * row's index. It changes no list itself: the receiver of the signals acts on the index, and the
 * texts shown are those last given to setData.
 */
#include "projectlistitem.h"
#include "ui_projectlistitem.h"

#include "widgetfill.h"

ProjectListItem::ProjectListItem(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ProjectListItem)
{
    ui->setupUi(this);
    connect(ui->toolButton_Delete, &QToolButton::clicked, this, &ProjectListItem::slot_clickDeleteButton);
}

ProjectListItem::~ProjectListItem()
{
    delete ui;
}

void ProjectListItem::setIndex(int index)
{
    // The number does not follow changes in the list. After an entry is removed, the rows behind
    // it must be renumbered or rebuilt, or their signals would name the wrong project.
    m_index = index;
}

int ProjectListItem::getIndex() const
{
    return m_index;
}

void ProjectListItem::setData(const QString &title, const QString &state, const QString &path)
{
    ui->label_Title->setText(title);
    ui->label_Title->setToolTip(title);
    ui->label_State->setText(state);
    ui->label_State->setToolTip(title);
    ui->label_Path->setText(path);
    ui->label_Path->setToolTip(path);
}

void ProjectListItem::slot_clickDeleteButton()
{
    emit signal_DeleteItem(m_index);
}

void ProjectListItem::mouseDoubleClickEvent(QMouseEvent *)
{
    emit signal_EnterProject(m_index);
}

void ProjectListItem::paintEvent(QPaintEvent *)
{
    fillWidget(this, QColor(42, 42, 42));
}
