#pragma once

#include <QLabel>

// A label that reports a released mouse button; by default it is highlighted
// while the pointer is over it or presses it, and looks as it was given
// otherwise (after a click, on leaving and when hidden).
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
    void hideEvent(QHideEvent *event) override;

private:
    void highlight(const char *style);
    void restoreOwnStyle();

    bool m_hoverStyleEnabled = true;
    bool m_highlighted = false;
    QString m_ownStyle;  // the style sheet before the highlight
};
