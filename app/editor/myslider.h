#pragma once

#include <QSlider>

// The position slider: a left click reports the value under the pointer.
class MySlider : public QSlider
{
    Q_OBJECT
public:
    explicit MySlider(QWidget *parent = nullptr);

signals:
    void signal_click(int i);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
