#include "projecttitlewidget.h"

#include "appstate.h"
#include "signalproxy.h"
#include "usersession.h"
#include "workerthreads.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {
// Presses this close to the right edge never start a drag.
const int kButtonZone = 170;
}

ProjectTitleWidget::ProjectTitleWidget(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(54);

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("label_Logo"));
    m_logo->setFixedSize(68, 41);
    m_logo->setPixmap(QPixmap(QStringLiteral(":/image/titlebar/logo1.png")));

    m_moreButton = makeButton("more");
    m_personButton = makeButton("personcenter");
    m_userNameLabel = new QLabel(this);
    m_userNameLabel->setObjectName(QStringLiteral("label_UserName"));
    m_userNameLabel->setStyleSheet(
        QStringLiteral("color: rgb(83, 167, 222);font-size: 16px;font-family: Microsoft YaHei;"));
    m_userNameLabel->setFixedWidth(74);
    m_userNameLabel->setAlignment(Qt::AlignCenter);
    m_loginButton = makeButton("login");
    m_regButton = makeButton("reg");
    m_minButton = makeButton("min");
    m_restoreButton = makeButton("normal");
    m_maxButton = makeButton("max");
    m_closeButton = makeButton("close");

    m_loginButton->setText(QStringLiteral("登录"));
    m_regButton->setText(QStringLiteral("注册"));
    m_loginButton->setFixedWidth(32);
    m_regButton->setFixedWidth(32);
    m_moreButton->setFixedSize(32, 32);
    m_personButton->setFixedSize(32, 32);
    for (QToolButton *button : {m_minButton, m_restoreButton, m_maxButton, m_closeButton})
        button->setFixedSize(24, 24);

    auto *layout = new QHBoxLayout;
    layout->addWidget(m_logo);
    layout->addStretch(1);
    layout->addWidget(m_userNameLabel);
    layout->addWidget(m_loginButton);
    layout->addWidget(m_regButton);
    layout->addWidget(m_personButton);
    layout->addWidget(m_moreButton);
    layout->addWidget(m_minButton);
    layout->addWidget(m_restoreButton);
    layout->addWidget(m_maxButton);
    layout->addWidget(m_closeButton);
    layout->setSpacing(10);
    setLayout(layout);

    m_restoreButton->hide();
    m_userNameLabel->hide();

    connect(m_minButton, &QToolButton::clicked, this, &ProjectTitleWidget::slot_showMin);
    connect(m_restoreButton, &QToolButton::clicked, this, &ProjectTitleWidget::showMaxNormal);
    connect(m_maxButton, &QToolButton::clicked, this, &ProjectTitleWidget::showMaxNormal);
    connect(m_closeButton, &QToolButton::clicked, this, [] { quitApplication(); });
    connect(m_loginButton, &QToolButton::clicked, this, &ProjectTitleWidget::slot_clickLoginButton);
    connect(m_regButton, &QToolButton::clicked, this, &ProjectTitleWidget::slot_clickRegButton);
    connect(m_personButton, &QToolButton::clicked, this, &ProjectTitleWidget::slot_clickPersonCenterButton);
    connect(g_signalProxy, &SignalProxy::signal_LoginSuccess, this, &ProjectTitleWidget::slot_noticeLoginSuccess);
    connect(g_signalProxy, &SignalProxy::signal_NoticeLogout, this, &ProjectTitleWidget::slot_NoticeLogout);
    connect(m_moreButton, &QToolButton::clicked, this, &ProjectTitleWidget::slot_clickMoreButton);
}

QToolButton *ProjectTitleWidget::makeButton(const char *name)
{
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setProperty("name", QString::fromLatin1(name));
    button->setObjectName(QStringLiteral("toolButton_%1").arg(QLatin1String(name)));
    return button;
}

void ProjectTitleWidget::showUserName(const QString &name)
{
    const QString elided = m_userNameLabel->fontMetrics().elidedText(name, Qt::ElideRight, m_userNameLabel->width());
    m_userNameLabel->setToolTip(name);
    m_userNameLabel->setText(elided);
}

void ProjectTitleWidget::refreshLoginState()
{
    m_normalSize = true;
    m_restoreButton->hide();
    if (UserSession::instance().isLogin()) {
        m_loginButton->hide();
        m_regButton->hide();
        m_userNameLabel->show();
        showUserName(g_userName);
    } else {
        m_loginButton->show();
        m_regButton->show();
        m_userNameLabel->setText(QString());
        m_userNameLabel->hide();
    }
}

void ProjectTitleWidget::slot_showMin()
{
    QWidget *page = parentWidget();
    QWidget *window = page ? page->parentWidget() : nullptr;
    if (window)
        window->showMinimized();
}

void ProjectTitleWidget::showMaxNormal()
{
    m_normalSize = !m_normalSize;
    m_restoreButton->setVisible(!m_normalSize);
    m_maxButton->setVisible(m_normalSize);
    emit signal_Maxnormal(m_normalSize);
    emit g_signalProxy->signal_taskManageTableResize(!m_normalSize);
}

void ProjectTitleWidget::slot_clickLoginButton()
{
    emit g_signalProxy->signal_noticeShowLoginWidget();
}

void ProjectTitleWidget::slot_clickRegButton()
{
    emit g_signalProxy->signal_noticeShowRegWidget();
}

void ProjectTitleWidget::slot_noticeLoginSuccess(QString strUserName)
{
    m_loginButton->hide();
    m_regButton->hide();
    showUserName(strUserName);
    m_userNameLabel->show();
    g_userName = strUserName;
}

void ProjectTitleWidget::slot_clickPersonCenterButton()
{
    if (UserSession::instance().isLogin())
        emit g_signalProxy->signal_NoticeShowPersonCenterWidget(mapToGlobal(m_personButton->pos()));
    else
        emit g_signalProxy->signal_noticeShowLoginWidget();
}

void ProjectTitleWidget::slot_NoticeLogout()
{
    m_userNameLabel->hide();
    m_loginButton->show();
    m_regButton->show();
}

void ProjectTitleWidget::slot_clickMoreButton()
{
    emit g_signalProxy->signal_NoticeShowMoreOperateWidget(mapToGlobal(m_moreButton->pos()));
}

void ProjectTitleWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->pos().x() + kButtonZone < width()) {
        m_pressPos = event->pos();
        m_dragging = true;
    }
}

void ProjectTitleWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void ProjectTitleWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        const QPoint delta = event->pos() - m_pressPos;
        emit g_signalProxy->signal_moveWidget(delta.x(), delta.y());
    }
}

void ProjectTitleWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(35, 62, 83));
    painter.drawRect(rect());
}
