#pragma once

#include <QWidget>

namespace Ui {
class TaskManageWidget;
}

// The task page (page 4): the title bar above the task table.
class TaskManageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TaskManageWidget(QWidget *parent = nullptr);
    ~TaskManageWidget() override;

    bool isMaximised() const { return m_maximised; }
    // Before the program quits: asks while a row runs; true when it may end.
    bool askToQuit();

public slots:
    void slot_Maxnormal(bool b);

private:
    Ui::TaskManageWidget *ui;
    bool m_maximised = false;
};
