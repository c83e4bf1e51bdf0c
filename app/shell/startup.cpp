#include "startup.h"

#include "appstate.h"
#include "cotentwidget.h"
#include "platformpaths.h"
#include "qttranslations.h"
#include "runrecord.h"
#include "safefilewrite.h"
#include "settings.h"
#include "startrefusal.h"
#include "workerthreads.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QScreen>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>

namespace {

// The style sheets name the Windows font; map it to the installed CJK font.
void substituteFonts()
{
    const QStringList cjk{QStringLiteral("WenQuanYi Micro Hei")};
    QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"), cjk);
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"), cjk);
}

QtMessageHandler s_nextMessageHandler = nullptr;

// Qt Multimedia's GStreamer overlay widget is painted "on screen" and has no
// paint engine, so Qt warns at each of its repaints; the warning tells the
// user nothing. Every other message goes on as before.
void dropOverlayPaintWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message == QLatin1String("QWidget::paintEngine: Should no longer be called"))
        return;
    if (s_nextMessageHandler)
        s_nextMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void applyStyleSheet(QApplication &app)
{
    QFile file(QStringLiteral(":qss/StyleSheet.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    app.setStyleSheet(QString::fromUtf8(file.readAll()));
}

} // namespace

int runQuvexa(QApplication &app, const StartHooks &hooks)
{
    assertGuiThread();
    s_nextMessageHandler = qInstallMessageHandler(dropOverlayPaintWarning);
    installQtTranslations();
    // The locale codec stays as it is: GB18030 text goes through localCodec() only.

    substituteFonts();
    applyStyleSheet(app);
    app.setWindowIcon(QIcon(QStringLiteral(":/image/main/appicon.png")));

    const WorkFolderCheck work = prepareWorkFolder(QStringLiteral("Quvexa"));
    if (!work.usable) {
        if (hooks.onRefused)
            hooks.onRefused();
        return refuseStart(work.reason);
    }
    if (work.repaired)
        std::fprintf(stderr, "quvexa: %s\n",
                     QStringLiteral("工作文件夹“%1”曾对其他用户开放，已改为仅本人可用（0700）。")
                         .arg(work.path).toUtf8().constData());
    g_tempWavFolder = work.path;
    // Also removes what an earlier run that was killed left behind.
    runRecord().open(work.path);
    restoreInterruptedRewrites(work.path);

    g_dataRootPath = dataRootFolder();
    QDir().mkpath(g_dataRootPath + QStringLiteral("/Quvexa"));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    loadBaseSettings();

    auto *window = new CotentWidget(nullptr);
    window->move((screen.width() - window->width()) / 2, (screen.height() - window->height()) / 2);
    window->show();
    if (hooks.onShown)
        hooks.onShown(window);

    const int result = app.exec();
    if (!stopWorkerThreads(window, 3000)) {
        // A worker is still busy: leave it to the process exit, never destroy it.
        std::fflush(nullptr);
        std::_Exit(result);
    }
    delete window;
    // A pool thread may still be freeing a replaced long list and removing
    // its file's copy.
    QThreadPool::globalInstance()->waitForDone();
    runRecord().finish();
    return result;
}
