#pragma once

#include <QWidget>

// The subtitle editing page (page 2); for now its frame and the calls the
// main window makes on it.
class MainWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MainWidget(QWidget *parent = nullptr);

    void showBottomTool(bool b);
    void setSilbeWMove(int dx, int dy);
    // The floating tool window beside the main window.
    QWidget *bottomToolWidget() const { return m_bottomTool; }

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
    QWidget *m_bottomTool = nullptr;
};
