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

public slots:
    void slot_Maxnormal(bool b);

private:
    Ui::TaskManageWidget *ui;
    bool m_maximised = false;
};
