/*
 * Builds the account widgets of a title bar and switches them between the logged-in and logged-out
 * look. Nothing here watches the login state, so the bar changes only when one of the show methods
 * is called. The request methods do no work themselves: they emit hub signals for others to act
 * on.
 */
#include "titlebaraccount.h"

#include "appstate.h"
#include "signalproxy.h"
#include "titlebarbutton.h"
#include "usersession.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

TitleBarAccount::TitleBarAccount(QWidget *bar)
    : m_more(makeTitleBarButton(bar, "more"))
    , m_person(makeTitleBarButton(bar, "personcenter"))
    , m_userName(new QLabel(bar))
    , m_login(makeTitleBarButton(bar, "login", QStringLiteral("登录")))
    , m_register(makeTitleBarButton(bar, "reg", QStringLiteral("注册")))
{
    m_more->setFixedSize(32, 32);
    m_person->setFixedSize(32, 32);
    // A user name is never markup.
    m_userName->setTextFormat(Qt::PlainText);
    m_userName->setStyleSheet(QStringLiteral("color: rgb(83, 167, 222);font-size: 16px;font-family: Microsoft YaHei;"));
    m_userName->setFixedWidth(74);
    m_userName->setAlignment(Qt::AlignCenter);
    // Starts in the logged-out look, with login and register left visible.
    m_userName->hide();
    m_login->setFixedWidth(32);
    m_register->setFixedWidth(32);
}

void TitleBarAccount::addTo(QBoxLayout *layout) const
{
    layout->addWidget(m_userName);
    layout->addWidget(m_login);
    layout->addWidget(m_register);
    layout->addWidget(m_person);
    layout->addWidget(m_more);
}

void TitleBarAccount::showSessionState()
{
    if (UserSession::instance().isLogin()) {
        showUserName(g_userName);
    } else {
        // This keeps the label's text, so the old name is cleared separately.
        showLoggedOut();
        m_userName->clear();
    }
}

void TitleBarAccount::showUserName(const QString &name)
{
    m_login->hide();
    m_register->hide();
    // Measured against the label's fixed width of 74 pixels; a longer name loses its end to an
    // ellipsis.
    m_userName->setText(m_userName->fontMetrics().elidedText(name, Qt::ElideRight, m_userName->width()));
    m_userName->setToolTip(name);
    m_userName->show();
}

void TitleBarAccount::showLoggedOut()
{
    m_userName->hide();
    m_login->show();
    m_register->show();
}

void TitleBarAccount::askLogin()
{
    emit g_signalProxy->signal_noticeShowLoginWidget();
}

void TitleBarAccount::askRegistration()
{
    emit g_signalProxy->signal_noticeShowRegWidget();
}

void TitleBarAccount::openPersonCenter() const
{
    // The signal carries the button's top-left corner in screen coordinates, so its receiver needs
    // no reference to the bar.
    if (UserSession::instance().isLogin())
        emit g_signalProxy->signal_NoticeShowPersonCenterWidget(m_person->mapToGlobal(QPoint(0, 0)));
    else
        askLogin();
}

void TitleBarAccount::openMoreOperations() const
{
    emit g_signalProxy->signal_NoticeShowMoreOperateWidget(m_more->mapToGlobal(QPoint(0, 0)));
}
