#pragma once

#include "accountrecords.h"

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
    // Shows the records newest first: the last one goes into row 0.
    void fillTable(const QVector<ConsumeRecord> &records);

public slots:
    void slot_clickLookupButton();

private:

    Ui::ConsumeRecordWidget *ui;
};
