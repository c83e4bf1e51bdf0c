#pragma once

#include "titlebaraccount.h"
#include "titlebarwindow.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

class InfoTipWidget;
class QLabel;
class QTimer;
class QToolButton;

// The editing page's title bar: media, script, job, project and export
// commands, the account entry points and the window buttons.
class MainTitleWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MainTitleWidget(QWidget *parent = nullptr);
    ~MainTitleWidget() override;

    // Saves the current project; true when it was written.
    bool saveProject();

    // The close questions and their effects; true when the program may end.
    // audioSent: the running job began to send its audio, and is charged.
    bool closePage(bool audioSent);
    // After the dialog: remembers the folder, checks the name, announces it.
    void openMediaFile(const QString &path);
    void openTextFile(const QString &path);

    QToolButton *button(const QString &name) const;
    QLabel *userNameLabel() const { return m_account.userNameLabel(); }
    InfoTipWidget *saveTip() const { return m_saveTip; }
    bool isNormalState() const { return m_window.isNormalSize(); }
    int exportRequestCount() const { return m_exportRequests; }

    static QString defaultProjectPath(const QString &mediaPath);
    // Some entry starts or ends at one whole second or later.
    static bool hasTimedEntry();

signals:
    void signal_Maxnormal(bool b);

public slots:
    void slot_showMin();
    void showMaxNormal();
    void slot_clickOpenMediafileButton();
    void slot_clickOpenSrtfileButton();
    void slot_clickAutoalignButton();
    void slot_clickVoiceRecogButton();
    void slot_clickSaveprojectButton();
    void slot_clickExportsrtButton();
    void slot_clickRepressButton();
    void slot_clickCloseButton();
    void slot_tipTimerout();
    void slot_clickLoginButton();
    void slot_clickRegButton();
    void slot_clickPersonCenterButton();
    void slot_noticeLoginSuccess(QString strUserName);
    void slot_NoticeLogout();
    void slot_clickMoreButton();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:

    // Created in this order, left to right, before the account and window sides.
    QLabel *m_logo;
    QLabel *m_spacer;
    QLabel *m_divider;
    QToolButton *m_openMedia;
    QToolButton *m_openText;
    QToolButton *m_align;
    QToolButton *m_recognise;
    QToolButton *m_saveProject;
    QToolButton *m_export;
    QToolButton *m_repress;
    TitleBarAccount m_account;
    TitleBarWindow m_window;
    InfoTipWidget *m_saveTip = nullptr;
    QTimer *m_tipTimer = nullptr;
    QPointer<QWidget> m_exportWindow;
    int m_exportRequests = 0;
};
