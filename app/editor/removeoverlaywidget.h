#pragma once

#include <QWidget>

namespace Ui {
class RemoveOverlayWidget;
}

// The dialog "去除重叠": the user picks the rule by which the table resolves
// every overlapping pair it found; the rule goes out through the hub.
class RemoveOverlayWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RemoveOverlayWidget(QWidget *parent = nullptr);
    ~RemoveOverlayWidget() override;

    // The checked rule (0, 1, 2), or -1 when none is checked.
    int checkedRule() const;

public slots:
    void slot_clickCancelButton();
    void slot_clickApplyButton();

private:
    Ui::RemoveOverlayWidget *ui;
};
