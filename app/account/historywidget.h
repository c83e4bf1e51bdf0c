#pragma once

#include "accountrecords.h"
#include "requestwait.h"

#include <QWidget>

namespace Ui {
class HistoryWidget;
}

// The usage history window: one row per recorded use, media and text file.
class HistoryWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryWidget(QWidget *parent = nullptr);
    ~HistoryWidget() override;

    void initTable();
    // Fetches the history off the GUI thread and puts its rows above those
    // already shown.
    void loadHistory();
    // Inserts the records, in order, above the rows already shown.
    void insertRecords(const QVector<UsageRecord> &records);

public slots:
    void slot_clickConfirmButton();
    void slot_clickCancelButton();

private:
    Ui::HistoryWidget *ui;
    RequestWait m_wait{this};
};
