#pragma once

#include "srtentry.h"

#include <QString>
#include <QWidget>

class QSpacerItem;
class SrtTypechoiceWidget;
class VideoOnlyWidget;
class VideoSrtWidget;

namespace Ui {
class ProjectContentWidget;
}

// True once after loadProject read the project at path whole into
// g_projectSetting: the file need not be read again to know it is readable,
// and its lines, made into entries as it was read, go to lines.
bool takeJustLoadedProject(const QString &path, SrtEntryList *lines);

// Body of the start page: the project list on the left, the quick-start
// pages (task type, new task) on the right.
class ProjectContentWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectContentWidget(QWidget *parent = nullptr);
    ~ProjectContentWidget() override;

    void refreshProjectList();

public slots:
    void slot_clickReturnButton();
    void slot_clickNewButton();
    void slot_clickOpenButton();
    void slot_clickClearallButton();
    void slot_deleteProjectItem(int i);
    void slot_EnterProject(int i);
    void slot_SwitchSrtPage(int iType);
    void slot_ReturnFirstPage();

private:
    bool refuseWhileJobRuns();
    bool mayLeaveOpenProject();
    // Dropped: something newer took the editor while the file was read.
    enum class ProjectLoad { Loaded, Invalid, Dropped };
    ProjectLoad loadProject(const QString &projectPath);
    bool mayTakeReadProject(quint64 replacements, quint64 revision);
    void showReadingProject(bool reading);
    void askForMissingMedia(const QString &projectPath, const SrtEntryList &lines);
    void prepareProjectWav();
    void removeEntryAfterMessage(int i, const QString &projectPath);

    Ui::ProjectContentWidget *ui;
    QSpacerItem *m_endSpacer = nullptr;
    SrtTypechoiceWidget *m_typeChoicePage = nullptr;
    VideoSrtWidget *m_videoSrtPage = nullptr;
    VideoOnlyWidget *m_videoOnlyPage = nullptr;
    bool m_readingProject = false;
    bool m_refreshAfterRead = false;
};
