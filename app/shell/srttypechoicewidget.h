#pragma once

#include <QWidget>

namespace Ui {
class SrtTypechoiceWidget;
}

// The task-type page: cards for alignment, recognition and batch tasks.
class SrtTypechoiceWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SrtTypechoiceWidget(QWidget *parent = nullptr);
    ~SrtTypechoiceWidget() override;

signals:
    // 1: media with a script, 2: media alone.
    void signal_SwitchSrtPage(int iType);

public slots:
    void slot_ClickSrtTaskItem();

private:
    void initCards();

    Ui::SrtTypechoiceWidget *ui;
};
