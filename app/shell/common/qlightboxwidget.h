#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

// A dimming overlay: shows a frozen, darkened snapshot of the covered widget
// (its parent's parent) under its own children.
class QLightBoxWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QLightBoxWidget(QWidget *parent, bool followToHead = false);

    void refreshBackground();
    QPixmap background() const { return m_background; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<QWidget> m_covered;
    bool m_inRefresh = false;
    QPixmap m_background;
};
