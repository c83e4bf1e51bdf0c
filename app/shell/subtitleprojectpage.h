#pragma once

#include "srtentry.h"
#include "subtitledocument.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>

class FileDownloader;
class MoreOperate;
class ProjectContentWidget;
class ProjectTitleWidget;
class QTimer;
class QVBoxLayout;
class SystemTipWidget;
class LoginWidget;
class RegWidget;
class PersonTipWidget;
class UpdatePwdWidget;
class ConsumeRecordWidget;
class ExchangeIvCodeWidget;

namespace Ui {
class SubtitleProjectPage;
}

// The start page (page 1): title bar over the project panel. It owns the
// account windows and pop-ups, the start-up tip and the update check, and
// runs the flows that make a project current or hand media (and a script)
// to the editing page.
class SubtitleProjectPage : public QWidget
{
    Q_OBJECT
public:
    explicit SubtitleProjectPage(QWidget *parent = nullptr);
    ~SubtitleProjectPage() override;

    static constexpr int kSystemTipDelayMs = 500;
    static constexpr int kUpdateCheckDelayMs = 666;

    ProjectTitleWidget *titleWidget() const { return m_titleWidget; }
    MoreOperate *moreOperate() const { return m_moreOperate; }
    SystemTipWidget *systemTip() const { return m_systemTip; }
    LoginWidget *loginWidget() const { return m_loginWidget; }
    RegWidget *regWidget() const { return m_regWidget; }
    PersonTipWidget *personTip() const { return m_personTip; }
    FileDownloader *downloader() const { return m_downloader; }

    // The setting "/BaseSet/ShowSystemTip" asks for the tip (an empty value
    // is stored as "1" first).
    static bool systemTipWanted();

public slots:
    void slot_Maxnormal(bool b);
    void slot_noticeShowLoginWidget();
    void slot_noticeShowRegWidget();
    void slot_OpenPersonInfoWidget(QPoint p);
    void slot_OpenMoreOperateWidget(QPoint p);
    void slot_NoticeNewProject();
    void slot_NoticeShowUpdatePwdWidget();
    void slot_NoticeShowConsumeRecordWidget();
    void slot_OpenNewProject();
    void slot_RequestAutoalignment(QString strMediaFile, QString strTxtfile);
    void slot_NoticeShowExchangeIvCodeWidget();
    void slot_downVersionFile();
    void slot_checkTimerout();
    void slot_gTimer();
    void slot_showSystemtipW();

private:
    // What the editor shows before a job from this page replaces its media
    // and lines: put back whole when that job fails or does not start.
    struct EditorDocument
    {
        QString mediaPath;
        DocumentSnapshot document;
    };

    void connectHub();
    void keepDocumentForJob();
    void restoreDocumentBeforeJob();
    void jobDocumentShown();
    void nudgeParentSize();
    void updateScreenRect();
    bool refuseWhileJobRuns();

    Ui::SubtitleProjectPage *ui;
    std::optional<EditorDocument> m_documentBeforeJob;
    ProjectTitleWidget *m_titleWidget = nullptr;
    ProjectContentWidget *m_contentWidget = nullptr;
    QVBoxLayout *m_layout = nullptr;
    LoginWidget *m_loginWidget = nullptr;
    PersonTipWidget *m_personTip = nullptr;
    MoreOperate *m_moreOperate = nullptr;
    RegWidget *m_regWidget = nullptr;
    UpdatePwdWidget *m_updatePwdWidget = nullptr;
    ConsumeRecordWidget *m_consumeRecordWidget = nullptr;
    FileDownloader *m_downloader = nullptr;
    QTimer *m_checkTimer = nullptr;
    bool m_maximised = false;
    QTimer *m_loadTimer = nullptr;
    SystemTipWidget *m_systemTip = nullptr;
    // The project file last made current here; an unreadable one never replaces it.
    QString m_openedProjectPath;
};
