#pragma once

#include <QWidget>

namespace Ui {
class SrtTasktypeITem;
}

// One card of the task-type page: three lines of text, lighter under the pointer.
class SrtTasktypeITem : public QWidget
{
    Q_OBJECT
public:
    explicit SrtTasktypeITem(QWidget *parent = nullptr);
    ~SrtTasktypeITem() override;

    void setTexts(const QString &first, const QString &second, const QString &third);

signals:
    void signal_ClickSrtTaskItem();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHoverLook(bool hover);

    Ui::SrtTasktypeITem *ui;
};
