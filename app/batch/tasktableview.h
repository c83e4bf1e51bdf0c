#pragma once

#include <QTableView>

class QAction;
class QMenu;

// A task table whose context menu offers start, pause and delete for the row
// under the pointer. The signals carry no row: take the view's current index.
class TaskTableView : public QTableView
{
    Q_OBJECT
public:
    explicit TaskTableView(QWidget *parent = nullptr);

    QMenu *contextMenu() const { return m_menu; }

signals:
    void signal_requestDelete();
    void signal_requestStart();
    void signal_requestPause();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QMenu *m_menu;
    QAction *m_startAction;
    QAction *m_pauseAction;
    QAction *m_deleteAction;
};
