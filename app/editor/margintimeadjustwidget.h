#pragma once

#include <QWidget>

class QLabel;

namespace Ui {
class MarginTimeAdjustWidget;
}

// The dialog "字幕边界时间批量调整": moves every start and every end by up to one
// second and picks the rule for the overlaps that result. The values go out
// through the hub; the dialog changes no data itself.
class MarginTimeAdjustWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MarginTimeAdjustWidget(QWidget *parent = nullptr);
    ~MarginTimeAdjustWidget() override;

    // "   %1ms" with the absolute value, right-aligned in six characters.
    static QString amountText(int milliseconds);

public slots:
    void slot_clickCancelButton();
    void slot_clickConfirmButton();
    void slot_StarttimeSliderValueChanged(int i);
    void slot_EndtimeSliderValueChanged(int i);

private:
    static void showValue(QLabel *direction, QLabel *amount, int value, const QString &later,
                          const QString &earlier);

    Ui::MarginTimeAdjustWidget *ui;
};
