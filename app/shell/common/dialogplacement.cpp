#include "dialogplacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

namespace {

// Sees the Enter and Return presses that reach the dialog itself, i.e. those
// no field took for its own (a line edit passes them on).
class EnterClicks final : public QObject
{
public:
    EnterClicks(QWidget *dialog, QAbstractButton *button)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_button(button)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_dialog || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        QAbstractButton *target = focusedPushButton();
        if (!target || !target->isVisible() || !target->isEnabled())
            target = m_button;
        if (!target || !target->isVisible() || !target->isEnabled())
            return false;
        target->click();
        return true;
    }

private:
    // A check box with the focus still leaves Enter to the default button.
    QAbstractButton *focusedPushButton() const
    {
        QWidget *focus = m_dialog->focusWidget();
        if (qobject_cast<QPushButton *>(focus) || qobject_cast<QToolButton *>(focus))
            return static_cast<QAbstractButton *>(focus);
        return nullptr;
    }

    QWidget *m_dialog;
    QPointer<QAbstractButton> m_button;
};

} // namespace

void placeOverWindowOf(QWidget *dialog, const QWidget *from)
{
    const QWidget *window = from ? from->window() : QApplication::activeWindow();
    if (!window || window == dialog || !window->isVisible() || !window->windowHandle())
        return;
    // A native window knows its frame once the window manager framed it
    // (at once on some platforms, after the first showing on X11).
    dialog->winId();
    if (QWindow *handle = dialog->windowHandle())
        handle->setTransientParent(window->windowHandle());
    // The size show() would give it.
    if (!dialog->testAttribute(Qt::WA_Resized))
        dialog->adjustSize();
    const QSize size = dialog->frameGeometry().size();
    const QRect over = window->frameGeometry();
    dialog->move(over.x() + (over.width() - size.width()) / 2, over.y() + (over.height() - size.height()) / 2);
}

void clickOnEnter(QWidget *dialog, QAbstractButton *button)
{
    dialog->installEventFilter(new EnterClicks(dialog, button));
}
