#pragma once

#include <QColor>
#include <QWidget>

namespace Ui {
class TabClickButton;
}

// A flat tab button: grey when normal, blue with white text when selected.
class TabClickButton : public QWidget
{
    Q_OBJECT
public:
    explicit TabClickButton(QWidget *parent = nullptr);
    ~TabClickButton() override;

    void setSelected(bool selected);
    void setText(const QString &text, bool selected);
    QString text() const;
    QColor fillColor() const { return m_fillColor; }

signals:
    void signal_click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::TabClickButton *ui;
    QColor m_fillColor;
};
