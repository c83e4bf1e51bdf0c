/*
 * Joins an account part and a window part into one title bar. The constructor names and lays out
 * their buttons and connects them; the slots then mostly pass each click or mouse event to the
 * part concerned. Login and logout arrive as hub signals, so the bar follows a session change
 * started elsewhere. A size change is reported both to this widget's own listeners and to the hub.
 */
#include "projecttitlewidget.h"

#include "appstate.h"
#include "signalproxy.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVariant>

ProjectTitleWidget::ProjectTitleWidget(QWidget *parent)
    : QWidget(parent)
    , m_logo(new QLabel(this))
    , m_account(this)
    , m_window(this)
{
    setFixedHeight(54);
    m_logo->setObjectName(QStringLiteral("label_Logo"));
    m_logo->setFixedSize(68, 41);
    m_logo->setPixmap(QPixmap(QStringLiteral(":/image/titlebar/logo1.png")));
    m_account.userNameLabel()->setObjectName(QStringLiteral("label_UserName"));
    // Both parts were given this widget as parent and have made their buttons by now; the search
    // takes direct children only. A button whose "name" property is x becomes toolButton_x.
    for (QToolButton *button : findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        button->setObjectName(QStringLiteral("toolButton_") + button->property("name").toString());

    auto *layout = new QHBoxLayout;
    layout->addWidget(m_logo);
    // The stretch takes the spare width, so the logo stays left and the buttons go right.
    layout->addStretch(1);
    m_account.addTo(layout);
    m_window.addTo(layout);
    layout->setSpacing(10);
    setLayout(layout);

    connect(m_window.minimiseButton(), &QToolButton::clicked, this, &ProjectTitleWidget::slot_showMin);
    // Restore and maximise share one slot, because it toggles.
    connect(m_window.restoreButton(), &QToolButton::clicked, this, &ProjectTitleWidget::showMaxNormal);
    connect(m_window.maximiseButton(), &QToolButton::clicked, this, &ProjectTitleWidget::showMaxNormal);
    // The main window asks what every page's close asks.
    connect(m_window.closeButton(), &QToolButton::clicked, this, [this] { window()->close(); });
    connect(m_account.loginButton(), &QToolButton::clicked, this, &ProjectTitleWidget::slot_clickLoginButton);
    connect(m_account.registerButton(), &QToolButton::clicked, this, &ProjectTitleWidget::slot_clickRegButton);
    connect(m_account.personButton(), &QToolButton::clicked, this, &ProjectTitleWidget::slot_clickPersonCenterButton);
    connect(g_signalProxy, &SignalProxy::signal_LoginSuccess, this, &ProjectTitleWidget::slot_noticeLoginSuccess);
    connect(g_signalProxy, &SignalProxy::signal_NoticeLogout, this, &ProjectTitleWidget::slot_NoticeLogout);
    connect(m_account.moreButton(), &QToolButton::clicked, this, &ProjectTitleWidget::slot_clickMoreButton);
}

// Sets the window buttons to the normal state as well as the account part, so a call on a
// maximised window affects both.
void ProjectTitleWidget::refreshLoginState()
{
    m_window.setNormalSize();
    m_account.showSessionState();
}

void ProjectTitleWidget::slot_showMin()
{
    m_window.minimiseWindow();
}

void ProjectTitleWidget::showMaxNormal()
{
    const bool normalSize = m_window.toggleMaxNormal();
    emit signal_Maxnormal(normalSize);
    // The hub signal carries the opposite value: a toggle that returns false sends false to
    // signal_Maxnormal and true here.
    emit g_signalProxy->signal_taskManageTableResize(!normalSize);
}

void ProjectTitleWidget::slot_clickLoginButton()
{
    TitleBarAccount::askLogin();
}

void ProjectTitleWidget::slot_clickRegButton()
{
    TitleBarAccount::askRegistration();
}

void ProjectTitleWidget::slot_noticeLoginSuccess(QString strUserName)
{
    // g_userName is a program-wide value, so the write is held to the GUI thread.
    assertGuiThread();
    // The global is set before the label, so code reached from the label update finds the new
    // name.
    g_userName = strUserName;
    m_account.showUserName(strUserName);
}

void ProjectTitleWidget::slot_clickPersonCenterButton()
{
    m_account.openPersonCenter();
}

void ProjectTitleWidget::slot_NoticeLogout()
{
    m_account.showLoggedOut();
}

void ProjectTitleWidget::slot_clickMoreButton()
{
    m_account.openMoreOperations();
}

// Press, move and release form one drag and must all reach m_window; without the release it would
// not learn that the drag ended.
void ProjectTitleWidget::mousePressEvent(QMouseEvent *event)
{
    m_window.press(event);
}

void ProjectTitleWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_window.release();
}

void ProjectTitleWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_window.move(event);
}

void ProjectTitleWidget::paintEvent(QPaintEvent *)
{
    m_window.paintBackground();
}
