#pragma once

#include <QPointer>
#include <QWidget>

// A dimming overlay over the covered widget (its parent): paints a
// translucent black layer that Qt blends over the live widgets beneath in its
// own backing store, so no compositor is needed and nothing stale shows.
class QLightBoxWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QLightBoxWidget(QWidget *parent, bool followToHead = false);

    // Takes the covered widget's size.
    void refreshBackground();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<QWidget> m_covered;
    bool m_inRefresh = false;
};
