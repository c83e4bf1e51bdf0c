#pragma once

#include <QWidget>

// The task page (page 4); for now only its frame.
class TaskManageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TaskManageWidget(QWidget *parent = nullptr);

public slots:
    void slot_Maxnormal(bool b);
};
