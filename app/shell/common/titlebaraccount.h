#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

// The account side that both title bars carry: the user name or the login
// and register buttons, the person-centre and more buttons, and the hub
// requests they make. The widgets are children of the bar.
class TitleBarAccount
{
public:
    explicit TitleBarAccount(QWidget *bar);

    // User name, login, register, person centre, more; left to right.
    void addTo(QBoxLayout *layout) const;

    QLabel *userNameLabel() const { return m_userName; }
    QToolButton *loginButton() const { return m_login; }
    QToolButton *registerButton() const { return m_register; }
    QToolButton *personButton() const { return m_person; }
    QToolButton *moreButton() const { return m_more; }

    // Shows g_userName when UserSession is logged in, else login and register.
    void showSessionState();
    // The name elided to the label, the whole name as its tooltip.
    void showUserName(const QString &name);
    // Login and register again; the label keeps its text.
    void showLoggedOut();

    static void askLogin();
    static void askRegistration();
    // Logged in: the account pop-up at the person button; else the login.
    void openPersonCenter() const;
    void openMoreOperations() const;

private:
    QToolButton *m_more;
    QToolButton *m_person;
    QLabel *m_userName;
    QToolButton *m_login;
    QToolButton *m_register;
};
