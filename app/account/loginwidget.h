#pragma once

#include "requestwait.h"

#include <QWidget>

class QRegularExpressionValidator;
struct AccountOutcome;

namespace Ui {
class LoginWidget;
}

// The login dialog. One instance lives for the whole run; it logs in at start
// when automatic login is set and whenever the user asks for it. Its two
// check boxes keep the remember and auto-login flags and settings in step.
// The login runs off the GUI thread; while it does, the login button is
// disabled and the pointer busy. Cancel, Esc and the close button drop it:
// its late outcome logs nobody in and shows nothing.
class LoginWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LoginWidget(QWidget *parent = nullptr);
    ~LoginWidget() override;

    // Once, right after construction: fills the remembered values and logs in
    // when automatic login is set.
    void initAutoLogin();
    // Before each showing: the same filling, without logging in.
    void fillRemembered();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

public slots:
    void slot_clickLoginButton();
    void slot_clickCancelButton();
    void slot_RememberPwdCheckState(bool b);
    void slot_AutoLoginCheckState(bool b);

private:
    void finishLogin(const QString &user, const QString &password, const AccountOutcome &outcome);
    void keepPassword(const QString &user, const QString &password);
    // Once until the store answers again, also across starts: without a
    // password store nothing is remembered.
    void tellNoPasswordStore();
    // The store answered: a later failure is told again.
    void passwordStoreAnswered();
    void focusFirstEmptyField();

    Ui::LoginWidget *ui;
    QRegularExpressionValidator *m_userNameValidator = nullptr;
    bool m_toldNoPasswordStore = false;
    // Counts login attempts; an outcome of an earlier one is dropped.
    int m_attempt = 0;
    RequestWait m_wait{this};
};
