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
// disabled and the pointer busy, and its outcome is shown as it arrives
// (also after Cancel hid the dialog).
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

public slots:
    void slot_clickLoginButton();
    void slot_clickCancelButton();
    void slot_RememberPwdCheckState(bool b);
    void slot_AutoLoginCheckState(bool b);

private:
    void finishLogin(const QString &user, const QString &password, const AccountOutcome &outcome);
    void keepPassword(const QString &user, const QString &password);
    // Once per run: without a password store nothing is remembered.
    void tellNoPasswordStore();

    Ui::LoginWidget *ui;
    QRegularExpressionValidator *m_userNameValidator = nullptr;
    bool m_toldNoPasswordStore = false;
    RequestWait m_wait{this};
};
