#pragma once

#include <QWidget>

class QToolButton;

namespace Ui {
class StatusWidget;
}

// The bottom tab bar: four picture buttons, the shown page's one highlighted.
class StatusWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StatusWidget(QWidget *parent = nullptr);
    ~StatusWidget() override;

    QToolButton *tabButton(int number) const;
    static QString tabStyle(int number, bool selected);

public slots:
    void slot_clickTabBtn();
    void slot_clickTab(int i, int index = 0);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::StatusWidget *ui;
};
