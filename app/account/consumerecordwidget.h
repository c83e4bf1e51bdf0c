#pragma once

#include <QWidget>

namespace Ui {
class ConsumeRecordWidget;
}

// The consumption-record window: remaining time, and the cost log (newest
// first) fetched by its lookup button.
class ConsumeRecordWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ConsumeRecordWidget(QWidget *parent = nullptr);
    ~ConsumeRecordWidget() override;

    void showBalance();
    void initTable();

public slots:
    void slot_clickLookupButton();

private:
    void showFailure(const QString &message);

    Ui::ConsumeRecordWidget *ui;
};
