#include "projectsave.h"

#include "appstate.h"
#include "maintitlewidget.h"
#include "projectliststore.h"
#include "settings.h"
#include "signalproxy.h"
#include "subtitledocument.h"
#include "userdialogs.h"
#include "xmloperate.h"

#include <QFileInfo>

namespace {

// Lists a project written for the first time; the start page shows it at once.
// False when the list file could not be written.
bool listProject(const QString &path)
{
    ProjectItem item;
    item.name = QFileInfo(g_mediaPath).baseName();
    item.state = true;
    item.path = path;
    bool written = true;
    if (addProjectListEntry(item, false, &written))
        emit g_signalProxy->signal_UpdateList();
    return written;
}

} // namespace

bool saveOpenProject(QWidget *parent)
{
    assertGuiThread();
    if (g_taskRunning || g_mediaPath.isEmpty())
        return false;
    QString path = g_currentProjectPath;
    if (path.isEmpty()) {
        path = userDialogs().saveFile(parent, QStringLiteral("保存工程"),
                                      MainTitleWidget::defaultProjectPath(g_mediaPath),
                                      QStringLiteral("工程文件(*.qvpro)"));
        if (path.isEmpty())
            return false;
        // The dialog does not add the suffix of its filter.
        if (QFileInfo(path).suffix().compare(QLatin1String("qvpro"), Qt::CaseInsensitive) != 0)
            path += QStringLiteral(".qvpro");
    }
    rememberFolderOf(path);

    g_projectSetting.TimeScaleValue = g_zoomFactor;
    g_projectSetting.MultimediaFile = g_mediaPath;
    g_projectSetting.ExportSrtFilePath = g_exportSrtPath;
    g_projectSetting.WavFilePath = g_wavPath;
    emit g_signalProxy->signal_storePlayerState();
    // The lines are written from the document itself, each made as it goes.
    if (!XmlOperate().WriteProjectSetting(path, g_projectSetting, g_srtEntries)) {
        userDialogs().notice(QStringLiteral("工程保存失败，请检查保存位置是否可写！"), parent);
        return false;
    }
    g_currentProjectPath = path;
    subtitleDocument().markSaved();
    if (!listProject(path)) {
        userDialogs().notice(QStringLiteral("工程文件已保存，但工程列表写入失败，请检查磁盘空间！"), parent);
        return false;
    }
    return true;
}

bool askToSaveOpenProject(QWidget *parent)
{
    Question save;
    save.size = QSize(500, 160);
    save.text = QStringLiteral("您正在关闭当前工程，请确认在关闭前是否保存？");
    save.okText = QStringLiteral("保存");
    save.cancelText = QStringLiteral("不保存");
    save.noText = QStringLiteral("取消");
    // A dismissed box ("取消", close, Escape) stays, and so does a save that
    // did not happen; only "不保存" goes on without saving.
    const Reply reply = userDialogs().ask(parent, save);
    return reply == Reply::Cancel || (reply == Reply::Ok && saveOpenProject(parent));
}

bool hasUnsavedList()
{
    return !g_mediaPath.isEmpty() && subtitleDocument().isChangedSinceSaved();
}
