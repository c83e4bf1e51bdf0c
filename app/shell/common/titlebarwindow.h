#pragma once

#include <QPoint>

class QBoxLayout;
class QMouseEvent;
class QToolButton;
class QWidget;

// The window side that both title bars carry: the minimise, restore,
// maximise and close buttons, the background, and the drag that moves the frameless main
// window through the hub. The buttons are children of the bar; the bar
// connects them and hands its mouse events here.
class TitleBarWindow
{
public:
    explicit TitleBarWindow(QWidget *bar);

    // Minimise, restore, maximise, close; left to right.
    void addTo(QBoxLayout *layout) const;

    QToolButton *minimiseButton() const { return m_minimise; }
    QToolButton *restoreButton() const { return m_restore; }
    QToolButton *maximiseButton() const { return m_maximise; }
    QToolButton *closeButton() const { return m_close; }

    bool isNormalSize() const { return m_normalSize; }
    // Flips between normal and maximised and shows the matching button;
    // returns the new normal-size flag.
    bool toggleMaxNormal();
    // Back to normal size: the maximise button shown, restore hidden.
    void setNormalSize();
    // Minimises the main window: the parent of the page that holds the bar.
    void minimiseWindow() const;

    // Presses left of the window buttons' zone arm the drag; moves with the
    // left button held then move the window; any release disarms it.
    void press(const QMouseEvent *event);
    void move(const QMouseEvent *event) const;
    void release();

    // The bar's background: one dark fill.
    void paintBackground() const;

private:
    QWidget *m_bar;
    QToolButton *m_minimise;
    QToolButton *m_restore;
    QToolButton *m_maximise;
    QToolButton *m_close;
    bool m_normalSize = true;
    QPoint m_pressPos;
    bool m_dragging = false;
};
