#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace Ui {
class SrtPopWidget;
}

// The subtitle table's row pop-up: a colour tag and the row commands for one
// row, handed out by signal. Hides itself after a second unless entered.
class SrtPopWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SrtPopWidget(QWidget *parent = nullptr);
    ~SrtPopWidget() override;

    // Remembers the row and checks the button of its tag colour.
    void setRow(int row);
    int row() const { return m_row; }

signals:
    void signal_noticeColorTag(int iRow, QColor color);
    void signal_noticeCommand(int iRow, QString str);

public slots:
    void slot_clickColorButton();
    void slot_clickCommandLabel();
    void slot_timeout();

protected:

private:
    Ui::SrtPopWidget *ui;
    int m_row = -1;
};
