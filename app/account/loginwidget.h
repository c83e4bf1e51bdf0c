#pragma once

#include <QWidget>

class QRegularExpressionValidator;

namespace Ui {
class LoginWidget;
}

// The login dialog. One instance lives for the whole run; it logs in at start
// when automatic login is set and whenever the user asks for it. Its two
// check boxes keep the remember and auto-login flags and settings in step.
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
    void keepPassword(const QString &user, const QString &password);
    // Once per run: without a password store nothing is remembered.
    void tellNoPasswordStore();

    Ui::LoginWidget *ui;
    QRegularExpressionValidator *m_userNameValidator = nullptr;
    bool m_toldNoPasswordStore = false;
};
