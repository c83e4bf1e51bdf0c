#pragma once

#include <QLabel>

// One choice of the speed pop-up: lights up under the pointer; on release it
// announces its speed on the hub and hides the pop-up.
class SpeedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit SpeedLabel(QWidget *parent = nullptr);

    // 2.0 for "label_1" down to 0.5 for "label_7".
    static double speedForName(const QString &objectName);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
