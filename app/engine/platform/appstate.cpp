/*
 * Defines the program-wide variables with their start values, plus small accessors for the media,
 * pause and play-mode state. The accessors read and write the same globals that other code can
 * reach directly, so they neither check a value nor announce a change.
 */
#include "appstate.h"

#include <QCoreApplication>
#include <QThread>

QString g_dataRootPath;
QString g_tempWavFolder;
QString g_folderPath;
QString g_userName;
QString g_userPwd;
bool g_isRememberPwd = false;
bool g_isAutoLogin = false;
QString g_mediaPath;
QString g_textPath;
QString g_wavPath;
QString g_exportSrtPath;
QString g_currentProjectPath;
const QString g_appVersion = QStringLiteral("311");
QRect g_screenRect;
std::atomic<bool> g_isMediaOpened{false};
bool g_isPlayPaused = false;
int g_playMode = PlayMode::SliderSeek;
double g_zoomFactor = 1.0;
int g_volumeLevel = 64;
double g_mediaDuration = 0;
// These values hold until settings replace them. The web and payment hosts carry their port inside
// the string, while the service, redeem and update hosts keep it in a separate int.
QString g_serviceHost = QStringLiteral("127.0.0.1");
int g_servicePort = 30000;
QString g_webSiteHost = QStringLiteral("127.0.0.1:9080");
QString g_payHost = QStringLiteral("127.0.0.1:9080");
QString g_redeemHost = QStringLiteral("127.0.0.1");
int g_redeemPort = 9080;
QString g_updateHost = QStringLiteral("127.0.0.1");
int g_updatePort = 9080;
bool g_taskType = false;
bool g_taskRunning = false;
bool g_scriptLineTooLong = false;
TextFileConversion g_textEncoding = ConversionFailed;
int g_waveSampleCount = 0;
int g_waveTrackHeight = 0;
bool g_projectLoading = false;
bool g_autoGenerateScript = false;

QVector<ProjectItem> g_projectList;
_ProjectSetting g_projectSetting;
QVector<BatchTask> g_batchTasks;
QVector<TaskItem> g_videoTasks;
QVector<PresetValue> g_presets;
QVector<QPair<int, int>> g_overlapPairs;
// Bound once to the single session object, so changes made through either name are seen by both.
UserSession &g_userSession = UserSession::instance();

// Lets a TaskItem travel through a queued connection as well.
[[maybe_unused]] static const int s_taskItemMetaType = registerTaskItemMetaType();

void assertGuiThread()
{
    // The null test comes first because thread() needs an application object.
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

bool isMediaOpened() { return g_isMediaOpened; }
void setMediaOpened(bool opened) { g_isMediaOpened = opened; }
bool isPlayPaused() { return g_isPlayPaused; }
void setPlayPaused(bool paused) { g_isPlayPaused = paused; }
int playMode() { return g_playMode; }
void setPlayMode(int mode) { g_playMode = mode; }
