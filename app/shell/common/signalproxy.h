#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

struct TaskItem;

// The program-wide signal hub: components that do not own each other emit and
// connect these signals instead of calling each other. Signals only.
// The pages of the main window, numbered as signal_clickTab takes them.
enum MainPage { PageStart = 1, PageEditor = 2, PageConvert = 3, PageTasks = 4 };

class SignalProxy : public QObject
{
    Q_OBJECT
public:
    explicit SignalProxy(QObject *parent = nullptr);

signals:
    void signal_noticeShowLoginWidget();
    void signal_noticeShowRegWidget();
    void signal_LoginSuccess(QString strUserName);
    void signal_SpeedSelect(double d);
    void signal_StartEditSrt();
    void signal_noticeUpdateSrtlistWidgetItem(int i);
    void signal_noticeUpdateWaveItem(int i);
    void signal_noticePlayPos(double dScecond);
    void signal_CallBackPlayPos(double t, double duration);
    void signal_noticePlayState(int iTag, double dPos, double dStart, double dEnd);
    void signal_updateTimeBlock();
    void signal_NoticeNewProject();
    void signal_NoticeAutoalignment();
    void signal_NoticeVoiceRecognition();
    void signal_NoticeLogout();
    void signal_NoticeShowUpdatePwdWidget();
    void signal_NoticeShowConsumeRecordWidget();
    void signal_SelectMediafile(QString strFile);
    void signal_SelectTxtfile(QString strFile);
    void signal_OpenNewProject();
    void signal_loadProject();
    void signal_RequestAutoalignment(QString strMediaFile, QString strTxtfile);
    void signal_NoticeShowPersonCenterWidget(QPoint p);
    void signal_NoticeShowMoreOperateWidget(QPoint p);
    void signal_NoticeShowExchangeIvCodeWidget();
    void signal_NoticeProcessOverlay(int iType);
    void signal_NoticeShowProcessOverlayWidget();
    void signal_NoticeShowMargintimeAdjustWidget();
    void signal_NoticeMarginTimeAdjustment(int iStart, int iEndTime, int iType);
    void signal_SliderposChanged(double d);
    void signal_SpinposChanged(double d);
    void signal_NoticeZoomIn();
    void signal_NoticeZoomOut();
    void signal_UpdateList();
    void signal_noticeSpaceButton();
    void signal_NoticePausePos(double t, double dTotal);
    void signal_noticeShowBottomtoolWidget();
    void signal_noticeGenerateSrtError();
    void signal_noticeShowLoadProjectLayer(bool b);
    void signal_loadwavefileFinished();
    void signal_startLoadwavfile(QString str);
    void signal_drawTimeblock();
    void signal_stopVideo();
    void signal_clickTab(int num, int index = 0);
    void signal_moveWidget(int dx, int dy);
    void signal_noticeCopyPresetvalue(int i);
    void signal_noticeDeletePresetvalue(int i);
    void signal_noticeSelectPresetValue(int i);
    void signal_noticeVideoConvertProgress(QString tid, int iProgress);
    void signal_noticefreshTasklist();
    // Sender and receivers live on the GUI thread, so the record is never queued.
    void signal_addVideoTask(const TaskItem &);
    void signal_taskManageTableResize(bool);
    // The open document's lines were replaced (SubtitleDocument::replaced):
    // the table, the overlap count and the player's line rebuild from them
    // (the blocks on signal_updateTimeBlock, which follows at once).
    void signal_srtListReplaced();
    // A subtitle file is read to replace the open lines (true) or no longer
    // (false): meanwhile the waveform's blocks take no drag.
    void signal_subtitleFileReading(bool reading);
    // The editor forgets its media: player, waveform and blocks are cleared.
    void signal_mediaClosed();
    // A job ended for this media: the player shows it (unless it already
    // does) and the waveform is drawn again with the new lines.
    void signal_showJobMedia(QString path);
    // The project is about to be written: the player puts its position,
    // speed and volume into g_projectSetting.
    void signal_storePlayerState();
};

// Created during static initialisation, before main; never deleted.
extern SignalProxy *const g_signalProxy;
