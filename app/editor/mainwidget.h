#pragma once

#include <QPointer>
#include <QWidget>

class BottomToolWidget;
class MainContentWidget;
class MainTitleWidget;
class MarginTimeAdjustWidget;
class QLightBoxWidget;
class QToolButton;
class QVBoxLayout;
class SrtProgressWidget;

namespace Ui {
class MainWidget;
}

// The subtitle editing page (page 2): title bar over the content area, the
// floating bottom tool window, and the overlay on which cloud jobs run.
class MainWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MainWidget(QWidget *parent = nullptr);
    ~MainWidget() override;

    void showBottomTool(bool b);
    // The main window was dragged by dx, dy.
    void setSilbeWMove(int dx, int dy);
    // The floating tool window beside the main window.
    QWidget *bottomToolWidget() const;

    MainTitleWidget *titleWidget() const { return m_titleWidget; }
    MainContentWidget *contentWidget() const { return m_contentWidget; }
    SrtProgressWidget *progressWidget() const { return m_progressWidget; }
    QLightBoxWidget *lightBox() const { return m_lightBox; }
    QToolButton *lightBoxCloseButton() const { return m_closeButton; }
    bool isMaximised() const { return m_maximised; }

    // The title bar's close questions, told whether the job is charged;
    // true when the program may end.
    bool closePage();

    // The list holds an entry that starts at one whole second or later.
    static bool hasTimedStart();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void slot_Maxnormal(bool b);
    void slot_NoticeAutoalignment();
    void slot_NoticeVoiceRecognition();
    void slot_NoticeShowProcessOverlayWidget();
    void slot_NoticeShowMargintimeAdjustWidget();
    void slot_noticeShowBottomtoolWidget();
    void slot_noticeGenerateSrtError();
    void slot_closeLightBox();
    void slot_noticeShowLoadProjectLayer(bool b);
    void updateWidget();

private:
    void startJob(bool recognition);
    void followWaveLoader();
    void updateLoadingLayer();
    void updateToolBox();
    // Puts the tool window at the waveform's lower right corner.
    void placeBottomTool();
    void followWaveformCorner();

    Ui::MainWidget *ui;
    QWidget *m_contentContainer = nullptr;
    MainTitleWidget *m_titleWidget = nullptr;
    MainContentWidget *m_contentWidget = nullptr;
    QVBoxLayout *m_layout = nullptr;
    SrtProgressWidget *m_progressWidget = nullptr;
    BottomToolWidget *m_bottomTool = nullptr;
    QLightBoxWidget *m_lightBox = nullptr;
    QToolButton *m_closeButton = nullptr;
    bool m_maximised = false;
    bool m_projectLoading = false;
    bool m_preparingWave = false;
    bool m_toolBoxWanted = true;  // shown while the page is and no layer covers it
    QPointer<MarginTimeAdjustWidget> m_marginWidget;
};
