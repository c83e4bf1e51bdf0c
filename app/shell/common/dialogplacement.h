#pragma once

class QAbstractButton;
class QWidget;

// The program's dialogs are top-level windows that the pages keep without a
// parent widget (a parent would also pass its style sheet on). These helpers
// give them what a parent would: a place over the window the user works in,
// and Enter for the default button.

// Centres dialog over the window of from (the active window when from is
// null) and makes it that window's transient, so the window manager keeps it
// above. Call before show(); does nothing while that window is hidden.
void placeOverWindowOf(QWidget *dialog, const QWidget *from = nullptr);

// Enter and Return left unused by the dialog's fields click button, or the
// push or tool button that has the focus.
void clickOnEnter(QWidget *dialog, QAbstractButton *button);
