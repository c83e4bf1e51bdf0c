#pragma once

#include <QWidget>

namespace Ui {
class DragSrtWidget;
}

// Drop and click area for a script or subtitle file; the chosen file goes out
// through the hub's signal_SelectTxtfile.
class DragSrtWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DragSrtWidget(QWidget *parent = nullptr);
    ~DragSrtWidget() override;

public slots:
    void slot_Labelclick();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    Ui::DragSrtWidget *ui;
};
