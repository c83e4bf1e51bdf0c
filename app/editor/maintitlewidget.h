#pragma once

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

    void setBottomTool(QWidget *widget);
    // Saves the current project; true when it was written.
    bool saveProject();

    // The close questions and their effects; true when the program may end.
    bool closePage();
    // After the dialog: remembers the folder, checks the name, announces it.
    void openMediaFile(const QString &path);
    void openTextFile(const QString &path);

    QToolButton *button(const QString &name) const;
    QLabel *userNameLabel() const { return m_userName; }
    InfoTipWidget *saveTip() const { return m_saveTip; }
    bool isNormalState() const { return m_normal; }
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
    void setSilbeWMove(int tempdx, int tempdy);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *makeButton(const char *name, const QString &text);
    void showUserName(const QString &name);
    void rememberFolder(const QString &filePath);

    QPoint m_pressPos;
    bool m_dragArmed = false;
    QLabel *m_logo = nullptr;
    QLabel *m_divider = nullptr;
    QLabel *m_spacer = nullptr;
    QToolButton *m_openMedia = nullptr;
    QToolButton *m_openText = nullptr;
    QToolButton *m_align = nullptr;
    QToolButton *m_recognise = nullptr;
    QToolButton *m_saveProject = nullptr;
    QToolButton *m_export = nullptr;
    QToolButton *m_repress = nullptr;
    QToolButton *m_more = nullptr;
    QToolButton *m_personCenter = nullptr;
    QLabel *m_userName = nullptr;
    QToolButton *m_login = nullptr;
    QToolButton *m_reg = nullptr;
    QToolButton *m_min = nullptr;
    QToolButton *m_restore = nullptr;
    QToolButton *m_max = nullptr;
    QToolButton *m_close = nullptr;
    bool m_normal = true;
    InfoTipWidget *m_saveTip = nullptr;
    QTimer *m_tipTimer = nullptr;
    QPointer<QWidget> m_exportWindow;
    int m_exportRequests = 0;
    QPointer<QWidget> m_bottomTool;
};
