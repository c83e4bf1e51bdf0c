#pragma once

#include <QWidget>

namespace Ui {
class BottomToolWidget;
}

// The floating tool window of the editing page: boundary shift, zoom in and
// zoom out. Each button only emits its hub signal.
class BottomToolWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BottomToolWidget(QWidget *parent = nullptr);
    ~BottomToolWidget() override;

public slots:
    void slot_clickSwitchButton();
    void slot_clickZoomInButton();
    void slot_clickZoomOutButton();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMask();

    Ui::BottomToolWidget *ui;
};
