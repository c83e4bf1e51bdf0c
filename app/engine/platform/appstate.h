#pragma once

#include "batchtask.h"
#include "presetvalue.h"
#include "projectitem.h"
#include "projectsetting.h"
#include "taskitem.h"
#include "textencoding.h"
#include "usersession.h"

#include <QPair>
#include <QRect>
#include <QString>
#include <QVector>

#include <atomic>

// Program-wide state: plain variables, written on the GUI thread only (each
// writing function asserts it with assertGuiThread). Most are read there
// too; those read by worker threads say so. g_tempWavFolder and the service
// settings are set once at start-up, before any worker starts, then only read.
extern QString g_dataRootPath;
extern QString g_tempWavFolder;  // read by the job and wave threads
extern QString g_folderPath;
extern QString g_userName;
extern QString g_userPwd;
extern bool g_isRememberPwd;
extern bool g_isAutoLogin;
extern QString g_mediaPath;
extern QString g_textPath;  // written by SubtitleDocument only
extern QString g_wavPath;
extern QString g_exportSrtPath;
extern QString g_currentProjectPath;
extern const QString g_appVersion;
extern QRect g_screenRect;
extern std::atomic<bool> g_isMediaOpened;  // also read by the write-back thread
extern bool g_isPlayPaused;
extern int g_playMode;  // one of PlayMode's values
extern double g_zoomFactor;
extern int g_volumeLevel;
extern double g_mediaDuration;
// Outside services; loadBaseSettings reads them from "Config.ini".
extern QString g_serviceHost;  // read by the job threads
extern int g_servicePort;      // read by the job threads
extern QString g_webSiteHost;  // host (and port) of the web site and its help pages
extern QString g_payHost;      // host (and port) of the payment page
extern QString g_redeemHost;
extern int g_redeemPort;
extern QString g_updateHost;
extern int g_updatePort;
extern bool g_taskType;
extern bool g_taskRunning;
extern bool g_scriptLineTooLong;  // written by SubtitleDocument only
extern TextFileConversion g_textEncoding;  // written by SubtitleDocument only
extern int g_waveSampleCount;
extern int g_waveTrackHeight;
extern bool g_projectLoading;
extern bool g_autoGenerateScript;

extern QVector<ProjectItem> g_projectList;
extern _ProjectSetting g_projectSetting;
extern QVector<BatchTask> g_batchTasks;
extern QVector<TaskItem> g_videoTasks;
extern QVector<PresetValue> g_presets;
extern QVector<QPair<int, int>> g_overlapPairs;  // overlapping neighbour rows (j, j+1)
extern UserSession &g_userSession;

// Asserts (debug builds) that the caller runs on the GUI thread, or that no
// application exists yet.
void assertGuiThread();

bool isMediaOpened();
void setMediaOpened(bool opened);
bool isPlayPaused();
void setPlayPaused(bool paused);
// Values of g_playMode: what last moved the play position while paused.
namespace PlayMode {
constexpr int Playing = -1;    // play, pause or stop
constexpr int SliderSeek = 1;  // a click on the position slider (the start value)
constexpr int RulerSeek = 2;   // the waveform ruler; the waveform ignores position notices meanwhile
constexpr int RowSeek = 3;     // a click on a table row
}  // namespace PlayMode

int playMode();
void setPlayMode(int mode);
