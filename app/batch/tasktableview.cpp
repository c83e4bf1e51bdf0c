/*
 * Shows a menu of three actions over a row and forwards each choice as a signal without arguments.
 * The actions live as long as the view and are put into the menu anew each time it opens.
 */
#include "tasktableview.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>

TaskTableView::TaskTableView(QWidget *parent)
    : QTableView(parent)
    , m_menu(new QMenu(this))
    , m_startAction(new QAction(this))
    , m_pauseAction(new QAction(this))
    , m_deleteAction(new QAction(this))
{
    m_startAction->setText(QStringLiteral("开始"));
    m_pauseAction->setText(QStringLiteral("暂停"));
    m_deleteAction->setText(QStringLiteral("删除"));
    connect(m_startAction, &QAction::triggered, this, &TaskTableView::signal_requestStart);
    connect(m_pauseAction, &QAction::triggered, this, &TaskTableView::signal_requestPause);
    connect(m_deleteAction, &QAction::triggered, this, &TaskTableView::signal_requestDelete);
}

// The base class makes the pressed cell current, and receivers of the menu's signals depend on
// that to find the row.
void TaskTableView::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
}

void TaskTableView::contextMenuEvent(QContextMenuEvent *event)
{
    // clear() deletes only actions that the menu owns. These belong to the view, so they survive
    // and can be added again.
    m_menu->clear();
    if (!indexAt(event->pos()).isValid())
        return;
    m_menu->addAction(m_startAction);
    m_menu->addAction(m_pauseAction);
    m_menu->addAction(m_deleteAction);
    // Blocks until the menu closes; the chosen action's signal is sent in the meantime.
    m_menu->exec(QCursor::pos());
    event->accept();
}
