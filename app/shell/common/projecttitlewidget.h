#pragma once

#include "titlebaraccount.h"
#include "titlebarwindow.h"

#include <QWidget>

class QLabel;

// Title bar of the start, conversion and task pages: logo, login state,
// account and more buttons, window buttons. Dragging it moves the main window
// through the hub; the style sheet selects its buttons by the "name" property.
class ProjectTitleWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectTitleWidget(QWidget *parent = nullptr);

    // Shows what UserSession says; pages built after a login call it once.
    void refreshLoginState();

signals:
    void signal_Maxnormal(bool b);

public slots:
    void slot_showMin();
    void showMaxNormal();
    void slot_clickLoginButton();
    void slot_clickRegButton();
    void slot_noticeLoginSuccess(QString strUserName);
    void slot_clickPersonCenterButton();
    void slot_NoticeLogout();
    void slot_clickMoreButton();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_logo;
    TitleBarAccount m_account;
    TitleBarWindow m_window;
};
