#pragma once

#include <QLabel>

// A label that reports a released mouse button; by default it restyles itself
// on hover and press.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickLabel(QWidget *parent = nullptr);

    void setHoverStyleEnabled(bool enabled);
    bool hoverStyleEnabled() const { return m_hoverStyleEnabled; }

signals:
    void signal_click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hoverStyleEnabled = true;
};
