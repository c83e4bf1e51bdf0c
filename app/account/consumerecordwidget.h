#pragma once

#include "accountrecords.h"
#include "requestwait.h"

#include <QWidget>

namespace Ui {
class ConsumeRecordWidget;
}

// The consumption-record window: remaining time, and the cost log (newest
// first) fetched by its lookup button. Both are asked off the GUI thread;
// the lookup button is disabled while the cost log is on its way.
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
    // A failed query: the session may have ended, else the library's reason.
    void showFailure(int code, const QString &error);

    Ui::ConsumeRecordWidget *ui;
    RequestWait m_balanceWait{this};
    RequestWait m_lookupWait{this};
};
