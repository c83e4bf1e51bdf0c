#pragma once

#include <QTableView>

namespace Ui {
class CustomTableView;
}

// A table view that logs row resizes; no screen uses it yet.
class CustomTableView : public QTableView
{
    Q_OBJECT
public:
    explicit CustomTableView(QWidget *parent = nullptr);
    ~CustomTableView() override;

protected slots:
    // Same name and signature as the view's own row-resize slot.
    virtual void rowResized(int row, int oldHeight, int newHeight);

private:
    Ui::CustomTableView *ui;
};
