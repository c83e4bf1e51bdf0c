// quvexa-screenshots: starts the program with a throw-away data folder and
// saves a PNG of each page, the dialogs and the whole screen into the folder
// named by QUVEXA_SCREENSHOT_DIR, then quits. Run by scripts/screenshots.
#include "accountrecords.h"
#include "accountrequests.h"
#include "addressbox.h"
#include "audioscene.h"
#include "audiowavewidget.h"
#include "appstate.h"
#include "browser.h"
#include "batchqueue.h"
#include "consumerecordwidget.h"
#include "cotentwidget.h"
#include "exchangeivcodewidget.h"
#include "exchangetipwidget.h"
#include "graphicwidget.h"
#include "historywidget.h"
#include "infotipwidget.h"
#include "localcodec.h"
#include "loginwidget.h"
#include "persontipwidget.h"
#include "regwidget.h"
#include "servicecontext.h"
#include "subtitleprojectpage.h"
#include "maincontentwidget.h"
#include "videowidget.h"
#include "mainwidget.h"
#include "margintimeadjustwidget.h"
#include "removeoverlaywidget.h"
#include "taskmanagewidget.h"
#include "qlightboxwidget.h"
#include "recognitionjob.h"
#include "srtprogresswidget.h"
#include "srtsavewidget.h"
#include "msgbox.h"
#include "platformpaths.h"
#include "systemtipwidget.h"
#include "userdialogs.h"
#include "projectcontentwidget.h"
#include "projectliststore.h"
#include "convertvideowidget.h"
#include "xmloperate.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "subtitledocument.h"
#include "srtlistwidget.h"
#include "updatepwdwidget.h"
#include "waveloader.h"
#include "workerthreads.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTableWidget>
#include <QLineEdit>
#include <QMutexLocker>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Lets the program run (paint, animate) for ms before the screen is grabbed.
void settle(int ms)
{
    // A local event loop keeps timers, animations and queued signals running for the whole wait,
    // which one processEvents() call would not do. Slots can run in here, so state may have
    // changed when it returns.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Window 0 stands for the whole screen, so this also catches native child windows and overlapping
// top-level windows. QWidget::grab(), used elsewhere here, renders just the one widget and works
// on a widget that was not shown.
void saveScreen(const QString &file)
{
    QGuiApplication::primaryScreen()->grabWindow(0).save(file);
}

// Saves the modal dialog that show() opens, and the screen with it, then closes it.
void saveModalShot(const QString &file, const QString &screenFile, const std::function<void()> &show)
{
    // The timer has to be armed before show(), which blocks in the dialog's own event loop; the
    // shot is taken from inside that loop. The file names are captured by value. If no modal
    // dialog is up after 300 ms, nothing is saved.
    QTimer::singleShot(300, [file, screenFile] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            box->grab().save(file);
            saveScreen(screenFile);
            // Closing ends the dialog's loop and lets show() return, so both pictures must be
            // taken before this.
            box->close();
        }
    });
    show();
}

// The editing page's layer as a running job shows it, or gone again.
void showJobLayer(MainWidget *editor, bool shown, int percent = 0)
{
    // The bottom tools and the layer exclude each other, hence the negation: showing the layer
    // hides the tools, and removing it brings them back.
    editor->showBottomTool(!shown);
    editor->lightBox()->setVisible(shown);
    // The close button is hidden both ways. A caller that wants it, as for the failed job, must
    // show it after calling this function.
    editor->lightBoxCloseButton()->hide();
    editor->progressWidget()->setBusy(shown);
    if (shown)
        editor->progressWidget()->slot_noticeProgress(percent, 100, QStringLiteral("正在上传音频..."));
}

// A job started from the start page's quick-start panel: the editing page
// comes up under the job layer with its indicator spinning.
void saveJobShots(CotentWidget *window, const QString &folder)
{
    // The layer is only posed here: no job is started, so the pictures need neither an upload nor
    // a service.
    window->projectPage()->systemTip()->hide();
    // Tabs count from 1 in this signal: 1 is the start page, 2 the editing page, 3 the conversion
    // page and 4 the task page.
    emit g_signalProxy->signal_clickTab(1, 0);
    window->findChild<ProjectContentWidget *>()->slot_SwitchSrtPage(1);
    settle(300);
    saveScreen(folder + QStringLiteral("/screen-job-start.png"));
    emit g_signalProxy->signal_clickTab(2, 0);
    showJobLayer(window->mainWidget(), true, 40);
    // The wait gives the indicator time to turn and the layer time to be painted; progress stands
    // at 40 of 100.
    settle(400);
    window->grab().save(QStringLiteral("%1/page-2-job.png").arg(folder));
    saveScreen(folder + QStringLiteral("/screen-job.png"));
    // The layer and the quick-start panel are both put back, because the following shots use the
    // same window.
    showJobLayer(window->mainWidget(), false);
    window->findChild<ProjectContentWidget *>()->slot_clickReturnButton();
}

// The job layer over a video that plays (GStreamer draws it in a native
// window of its own, so the layer covers it dark rather than dimmed).
void saveJobOverVideoShot(CotentWidget *window, const QString &folder)
{
    // The folder and the clip in it are deleted when this function returns, so the media is closed
    // before the end.
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("clip.mp4"));
    QProcess ffmpeg;
    // ffmpeg makes the clip itself, so no sample file is needed: a 320 by 240 test picture at 25
    // frames a second for 20 seconds, 500 frames in all, with a 440 Hz tone. The last argument is
    // the output file.
    ffmpeg.start(ffmpegProgram(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("testsrc=size=320x240:rate=25:duration=20"),
                                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=frequency=440:duration=20"),
                                   QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip});
    // A missing ffmpeg, a run of over 60 seconds or a non-zero exit code skips the video pictures
    // only; the caller goes on with the next ones.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return;
    emit g_signalProxy->signal_clickTab(2, 0);
    emit g_signalProxy->signal_SelectMediafile(clip);
    settle(300);
    // The button is a switch, so this call starts playback only because the clip is not playing
    // yet. The longer wait lets the player get frames on the screen.
    window->mainWidget()->contentWidget()->videoWidget()->slot_clickPlaySwitchButton();
    settle(1500);
    saveScreen(folder + QStringLiteral("/screen-video.png"));
    showJobLayer(window->mainWidget(), true, 10);
    settle(600);
    saveScreen(folder + QStringLiteral("/screen-job-video.png"));
    showJobLayer(window->mainWidget(), false);
    // The player is closed here so that the failed job below is shown without a video behind it.
    emit g_signalProxy->signal_mediaClosed();
    settle(100);

    // A job that failed on a file, then one that ended: the player shows the
    // first frame and the duration, paused; playing shows a two-line line.
    showJobLayer(window->mainWidget(), true, 0);
    // This must follow showJobLayer(), which hides the button and sets the indicator busy; a
    // failed job shows the opposite of both.
    window->mainWidget()->lightBoxCloseButton()->show();
    window->mainWidget()->progressWidget()->setBusy(false);
    // The file is not created: filePath() only joins the names, and the long name with full-width
    // brackets tests how the message fits.
    window->mainWidget()->progressWidget()->setTipText(
        jobFailureText(kSrtJobFileOpenError, media.filePath(QStringLiteral("第三讲 课堂录像（完整版）.mp4")), QString()));
    settle(400);
    saveScreen(folder + QStringLiteral("/screen-job-error.png"));
    showJobLayer(window->mainWidget(), false);
    // The line runs from 0 to 20 seconds, the full length of the clip, so it is on at whatever
    // moment the screen is grabbed.
    SrtEntry twoLines;
    twoLines.start = secondsToTime(0.0);
    twoLines.end = secondsToTime(20.0);
    twoLines.text = toLocalText(QStringLiteral("第一行字幕在上面\nthe second line of the subtitle"));
    {
        // The entries are shared and guarded by this mutex. The block releases it before the
        // signal below, so a slot that takes the same mutex is not blocked by this function.
        QMutexLocker lock(&g_srtEntriesMutex);
        g_srtEntries = {twoLines};
    }
    // The path is set before the signal, so that slots which look at the global find the clip that
    // is being announced.
    g_mediaPath = clip;
    emit g_signalProxy->signal_showJobMedia(clip);
    settle(1500);
    saveScreen(folder + QStringLiteral("/screen-job-done.png"));
    // The player is paused on its first frame here, so the same switch now starts it.
    window->mainWidget()->contentWidget()->videoWidget()->slot_clickPlaySwitchButton();
    settle(1500);
    saveScreen(folder + QStringLiteral("/screen-two-lines.png"));
    {
        // The sample line is removed again under the lock, or it would still be in the shared list
        // for the later pictures.
        QMutexLocker lock(&g_srtEntriesMutex);
        g_srtEntries.clear();
    }
    emit g_signalProxy->signal_mediaClosed();
    settle(100);
}

// Two minutes of waveform, the view scrolled into it, the marker moved as
// playback reports it and then sent far outside the view by seeks: each
// screen must show one marker.
void saveWaveSeekShots(CotentWidget *window, const QString &folder)
{
    emit g_signalProxy->signal_clickTab(2, 0);
    AudioWaveWidget *wave = window->mainWidget()->contentWidget()->audioWaveWidget();
    WavePeaks peaks;
    // 120 seconds at 16000 samples make 1,920,000 samples; at 160 samples to a block that is
    // 12,000 blocks, or 100 for each second.
    peaks.sampleCount = 16000 * 120;
    peaks.blocks.resize(int(peaks.sampleCount / 160));
    for (int b = 0; b < peaks.blocks.size(); ++b) {
        // A slow sine gives the outline, and every third run of 40 blocks is cut to 0.3 to look
        // like a pause. Block 100 is in run 2: 3000 + 9000 * 0.964 gives about 11672. Block 121 is
        // in run 3: 3000 + 9000 * 1.0 * 0.3 gives about 5700. The highest possible value, 12000,
        // fits a qint16.
        const auto level = qint16(3000 + 9000 * std::abs(std::sin(b * 0.013)) * ((b / 40) % 3 ? 1.0 : 0.3));
        // Each block holds its lowest and highest sample, here mirrored about zero.
        peaks.blocks[b] = {qint16(-level), level};
    }
    wave->scene()->setPeaks(peaks);
    // Stands in for the player by sending the position it would report. The position is 100 units
    // a second times the zoom factor: 34 seconds at factor 1 is 3400, which matches the 100 blocks
    // a second above.
    const auto play = [](double seconds) {
        emit g_signalProxy->signal_noticePlayState(-1, seconds * 100 * g_zoomFactor, -1.0, -1.0);
    };
    // At zoom factor 1 this scrolls to about 30 seconds, so the playback from 34 seconds falls
    // inside the view.
    wave->view()->horizontalScrollBar()->setValue(3000);
    // Steps of a tenth of a second, 40 ms apart, move the marker about two and a half times as
    // fast as real playback.
    for (double t = 34.0; t < 35.0; t += 0.1) {
        play(t);
        settle(40);
    }
    settle(200);
    saveScreen(folder + QStringLiteral("/screen-wave-before.png"));
    // At zoom factor 1 these seeks land at 9500, 1200 and 800. They run in this order on the same
    // view, so each starts from where the one before left it.
    const struct { double seconds; const char *name; } seeks[] = {
        {95.0, "far-ahead"}, {12.0, "far-back"}, {8.0, "just-before"}};
    for (const auto &seek : seeks) {
        // A seek is a jump followed by ordinary playback, so two reports are sent, for example
        // 9500 and then 9510. A marker left behind at the old place would show in the picture.
        play(seek.seconds);
        settle(40);
        play(seek.seconds + 0.1);
        settle(300);
        saveScreen(folder + QStringLiteral("/screen-wave-%1.png").arg(QLatin1String(seek.name)));
    }
    // A line every two seconds: only those near the view have a block, so
    // each scroll must bring its own.
    SrtEntryList lines;
    // Each line lasts 1.5 seconds with half a second of gap. The last one runs from 118 to 119.5
    // seconds and so stays within the two minutes of waveform.
    for (int i = 0; i < 60; ++i) {
        SrtEntry line;
        line.start = secondsToTime(2.0 * i);
        line.end = secondsToTime(2.0 * i + 1.5);
        line.text = toLocalText(QStringLiteral("第%1句字幕").arg(i + 1));
        lines.append(line);
    }
    {
        // The list is copied into the content and only the content is moved, so lines can be
        // cleared and filled again below.
        DocumentContent shown;
        shown.lines = lines;
        subtitleDocument().replace(std::move(shown), SubtitleDocument::Saved::Yes);
    }
    for (int x : {3000, 10800}) {
        wave->view()->horizontalScrollBar()->setValue(x);
        settle(200);
        saveScreen(folder + QStringLiteral("/screen-blocks-%1.png").arg(x));
    }
    // The blocks as they rest while a subtitle file is read.
    emit g_signalProxy->signal_subtitleFileReading(true);
    // The picture has to be taken between the two signals, while the reading state is still on.
    settle(200);
    saveScreen(folder + QStringLiteral("/screen-blocks-reading.png"));
    emit g_signalProxy->signal_subtitleFileReading(false);
    // 100,000 lines, every tenth of two lines: the table makes the cells of
    // the rows it is scrolled to.
    lines.clear();
    // Lines of 0.05 seconds start every 0.07 seconds, so they do not overlap; the last starts at
    // 6999.93 seconds, well past the end of the waveform.
    for (int i = 0; i < 100000; ++i) {
        SrtEntry line;
        line.start = secondsToTime(0.07 * i);
        line.end = secondsToTime(0.07 * i + 0.05);
        // The remainder is 0 for i = 0, 10, 20 and so on, which makes the lines numbered 1, 11, 21
        // the ones with two rows of text.
        line.text = toLocalText(i % 10 ? QStringLiteral("第%1句字幕").arg(i + 1)
                                       : QStringLiteral("第%1句字幕\nsecond line").arg(i + 1));
        lines.append(line);
    }
    {
        DocumentContent shown;
        shown.lines = lines;
        subtitleDocument().replace(std::move(shown), SubtitleDocument::Saved::Yes);
    }
    settle(200);  // the scroll range follows the new row count
    // The table is found by its object name, so a new name in the widget must be changed here too.
    auto *table = window->mainWidget()->contentWidget()->srtListWidget()->findChild<QTableWidget *>(
        QStringLiteral("tableWidget"));
    // The middle and the end of the table. A scroll bar limits a value to its current range, so
    // without the wait above these rows could be cut to the range of the earlier 60 lines.
    for (int row : {49995, 99990}) {
        table->verticalScrollBar()->setValue(row);
        settle(200);
        saveScreen(folder + QStringLiteral("/screen-table-%1.png").arg(row));
    }
    // An empty document removes the 100,000 lines before the later pictures of the same window.
    subtitleDocument().replace(DocumentContent(), SubtitleDocument::Saved::Yes);
    emit g_signalProxy->signal_mediaClosed();
}

// The start page's body with two sample rows, once per quick-start page.
void saveProjectPanelShots(const QString &folder)
{
    // The project list is a global, so the real one is kept here and put back at the end. Only the
    // list in memory changes; the list file is not written.
    const QVector<ProjectItem> saved = g_projectList;
    // A separate panel, outside the main window and not shown. It has no layout around it to size
    // it, which is why it is resized by hand before the grab.
    ProjectContentWidget panel;
    g_projectList = {{QStringLiteral("讲座第一节"), true, QStringLiteral("/home/user/课程/讲座第一节.qvpro")},
                     {QStringLiteral("interview"), false, QStringLiteral("/home/user/media/interview.qvpro")}};
    panel.refreshProjectList();
    panel.resize(1280, 625);
    // Page 0 is the panel as it was built, with no switch made; 1 and 2 are the quick-start pages.
    for (int page = 0; page <= 2; ++page) {
        if (page > 0)
            panel.slot_SwitchSrtPage(page);
        panel.grab().save(QStringLiteral("%1/projectpanel-%2.png").arg(folder).arg(page));
    }
    g_projectList = saved;
}

// The conversion page with a subtitle chosen (its clear button shown) and
// without one: the fields must stand where they stood.
void saveConvertPageShots(CotentWidget *window, const QString &folder)
{
    emit g_signalProxy->signal_clickTab(3, 0);
    auto *page = window->findChild<ConvertVideoWidget *>();
    // Both fields are looked up by object name, so these strings must follow the names in the
    // page.
    auto *source = page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Source"));
    auto *subtitle = page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Srt"));
    source->setText(QStringLiteral("/home/user/videos/第三讲 课堂录像.mp4"));
    // The text change may show or hide buttons and move the layout; the wait lets that finish
    // before the grab. Comparing the two pictures shows whether a field moved.
    settle(100);
    window->grab().save(folder + QStringLiteral("/page-3-source.png"));
    subtitle->setText(QStringLiteral("/home/user/videos/第三讲 课堂录像.srt"));
    settle(100);
    window->grab().save(folder + QStringLiteral("/page-3-subtitle.png"));
    subtitle->clear();
    source->clear();
}

// The start page's notice for a list file cut short: its whole entries are
// read and the damaged file is kept aside.
void saveDamagedListShot(CotentWidget *window, const QString &folder)
{
    emit g_signalProxy->signal_clickTab(1, 0);
    // This test writes the list file as well as the global list, so both are restored from this
    // copy at the end.
    const QVector<ProjectItem> saved = g_projectList;
    g_projectList = {{QStringLiteral("讲座第一节"), true, QStringLiteral("/home/user/课程/讲座第一节.qvpro")},
                     {QStringLiteral("interview"), false, QStringLiteral("/home/user/media/interview.qvpro")},
                     {QStringLiteral("第三讲"), true, QStringLiteral("/home/user/课程/第三讲.qvpro")}};
    writeProjectList();
    QFile list(projectListFilePath());
    if (!list.open(QIODevice::ReadWrite))
        return;
    const QByteArray whole = list.readAll();
    // The file is cut where the third project's name first appears: if that is at byte 300, bytes
    // 0 to 299 stay, with the first two entries ahead of the cut. If the name is not found as
    // these bytes, the file is cut in half instead.
    list.resize(whole.lastIndexOf("第三讲") > 0 ? whole.indexOf("第三讲") : whole.size() / 2);
    // Closed before the list is loaded again, so that the loader reads the shortened file.
    list.close();
    auto *panel = window->findChild<ProjectContentWidget *>();
    // Armed before loading, since a modal notice blocks its caller; the timer then fires inside
    // the notice's own loop.
    QTimer::singleShot(300, [folder] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            box->grab().save(folder + QStringLiteral("/damaged-list.png"));
            saveScreen(folder + QStringLiteral("/screen-damaged-list.png"));
            box->close();
        }
    });
    loadProjectList();
    panel->refreshProjectList();
    // 600 ms is longer than the timer's 300 ms, so the timer has run before the list is restored,
    // even if the notice did not block.
    settle(600);
    // The order matters: the list in memory first, then the file written from it, then the panel
    // refreshed from it.
    g_projectList = saved;
    writeProjectList();
    panel->refreshProjectList();
}

// The account windows with sample contents.
void saveAccountShots(const QString &folder)
{
    // These windows have no parent, are grabbed without being shown, and are destroyed when the
    // function returns.
    UpdatePwdWidget password(nullptr);
    password.grab().save(folder + QStringLiteral("/account-password.png"));

    ConsumeRecordWidget record(nullptr);
    record.findChild<QLineEdit *>(QStringLiteral("lineEdit_leftTime"))->setText(QStringLiteral("10小时30分"));
    // The rows go through the real parser rather than straight into the table, so the sample must
    // keep its form: one record on a line, fields parted by commas.
    record.fillTable(parseCostLog(QStringLiteral("2026-12-01 10:00:00,+,25,36000\n"
                                                 "2026-12-02 14:31:07,-,0,125\n"
                                                 "2026-12-03 09:12:45,*,0,1800\n")));
    record.grab().save(folder + QStringLiteral("/account-record.png"));

    HistoryWidget history(nullptr);
    // One record of eight comma-separated fields, again read by the program's own parser.
    history.insertRecords(parseUsageHistory(QStringLiteral(
        "2026-12-02 14:31:07,demo,1,讲座.txt,2048,讲座第一节.mp4,73400320,3605\n")));
    history.grab().save(folder + QStringLiteral("/account-history.png"));

    ExchangeIvCodeWidget exchange(nullptr);
    exchange.grab().save(folder + QStringLiteral("/account-exchange.png"));
    ExchangeTipWidget tip(nullptr);
    tip.setTipText(QStringLiteral("兑换成功！\n您已获得30分钟使用时长"));
    tip.grab().save(folder + QStringLiteral("/account-exchange-tip.png"));
}

// The login dialog, the registration form and the account pop-up (shown
// without asking the service for the balance).
void saveLoginShots(CotentWidget *window, const QString &folder)
{
    SubtitleProjectPage *page = window->projectPage();
    // The windows are placed around the middle of the main window, so that the whole-screen
    // picture shows all three at once.
    const QPoint centre = window->geometry().center();
    LoginWidget *login = page->loginWidget();
    login->fillRemembered();
    login->move(centre - QPoint(155, 75));
    login->show();
    RegWidget *reg = page->regWidget();
    reg->move(centre + QPoint(200, -107));
    reg->show();
    PersonTipWidget *tip = page->personTip();
    tip->move(window->mapToGlobal(QPoint(window->width() - 260, 43)));
    tip->show();
    // Lets the newly shown windows handle their first layout and paint events before they are
    // grabbed.
    QApplication::processEvents();
    login->grab().save(folder + QStringLiteral("/login.png"));
    reg->grab().save(folder + QStringLiteral("/register.png"));
    tip->grab().save(folder + QStringLiteral("/persontip.png"));
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QStringLiteral("/screen-account.png"));
    // The three windows come from the page and are not created here, so they are hidden and not
    // deleted.
    login->hide();
    reg->hide();
    tip->hide();
}

// The task page with rows in several states.
void saveTaskPageShot(CotentWidget *window, const QString &folder)
{
    // The queue is the program's own, so the page shows these rows as it would real ones. No job
    // is run: the calls below only move the rows from state to state.
    BatchQueue &queue = batchQueue();
    const auto media = [](int n) { return QStringLiteral("/home/user/videos/lecture-%1.mp4").arg(n); };
    const auto script = [](int n) { return QStringLiteral("/home/user/videos/lecture-%1.txt").arg(n); };
    const int done = queue.addMedia(media(1), script(1));
    const int failed = queue.addMedia(media(2), script(2));
    const int running = queue.addMedia(media(3), script(3));
    // This row has no script and is left out of start(), so it stays as it was added.
    queue.addMedia(media(4), QString());
    const int converted = queue.addConversion(QStringLiteral("20260101120000"), media(1),
                                              media(1) + QStringLiteral(".srt"),
                                              QStringLiteral("/home/user/videos/lecture-1-字幕.mp4"), {});
    queue.start({done, failed, running}, false);
    // The order of these three calls gives each row its state. takeNext() has to hand out the
    // media rows in the order they were added: the first is finished, the second fails, and the
    // third stays running at 45.
    queue.jobFinished(queue.takeNext(BatchQueue::Kind::Media));
    queue.jobFailed(queue.takeNext(BatchQueue::Kind::Media), serviceErrorText(74));
    queue.progress(queue.takeNext(BatchQueue::Kind::Media), 45, QStringLiteral("正在生成字幕..."));
    // The conversion is the only one of its kind in the queue, so the row taken here is the one
    // finished by its id on the next line.
    queue.takeNext(BatchQueue::Kind::Conversion);
    queue.jobFinished(converted);
    emit g_signalProxy->signal_clickTab(4, 0);
    QApplication::processEvents();
    window->grab().save(QStringLiteral("%1/page-4-rows.png").arg(folder));
    // Empties the queue again, so that the sample rows are not left for the later pictures or for
    // quitting.
    queue.clear();
}

// QUVEXA_SCREENSHOT_DIR: save each page, a message box and a tip, then quit.
void takeScreenshots(CotentWidget *window, const QString &folder)
{
    // Creates missing parent folders too, and does nothing if the folder exists. It must come
    // first, because save() does not create folders.
    QDir().mkpath(folder);
    // The plain pages are taken before the functions below fill them with sample content.
    for (int page = 1; page <= 4; ++page) {
        emit g_signalProxy->signal_clickTab(page, 0);
        QApplication::processEvents();
        window->grab().save(QStringLiteral("%1/page-%2.png").arg(folder).arg(page));
    }
    saveJobShots(window, folder);
    saveJobOverVideoShot(window, folder);
    saveWaveSeekShots(window, folder);
    MainWidget *editor = window->mainWidget();
    // The loading layer while a media file's audio is prepared.
    emit g_signalProxy->signal_noticeShowLoadProjectLayer(true);
    // No events are handled between the two signals, so this only passes through the layer's
    // states. The calls on the loader below then bring up the one that is photographed.
    emit g_signalProxy->signal_noticeShowLoadProjectLayer(false);
    // The loader's notices are given by hand, with no audio read: started, then 35 for the
    // progress. The loaded() call after the grab ends the state.
    editor->contentWidget()->audioWaveWidget()->waveLoader()->started(QString());
    editor->contentWidget()->audioWaveWidget()->waveLoader()->progress(35);
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QStringLiteral("/screen-loading.png"));
    editor->contentWidget()->audioWaveWidget()->waveLoader()->loaded(QString(), QString(), WavePeaks(), QString());
    RemoveOverlayWidget overlay(nullptr);
    overlay.grab().save(folder + QStringLiteral("/overlay-dialog.png"));
    SrtSaveWidget exportDialog(nullptr);
    exportDialog.grab().save(folder + QStringLiteral("/export-dialog.png"));
    MarginTimeAdjustWidget margins(nullptr);
    // A value away from zero shows the slider and its label moved; the slider limits it to its own
    // range.
    margins.findChild<QSlider *>(QStringLiteral("horizontalSlider_StartTime"))->setValue(-250);
    margins.grab().save(folder + QStringLiteral("/margin-dialog.png"));
    saveTaskPageShot(window, folder);
    saveModalShot(folder + QStringLiteral("/address-box.png"), folder + QStringLiteral("/screen-address.png"),
                  [window] {
                      // The question is asked through the same dialogs the program uses. The timer
                      // in saveModalShot() closes the box, and the answer is ignored.
                      const QUrl payment = paymentAddress(QStringLiteral("5f0c2b9e7d4a41c8a3e6b1d2f9087c54"),
                                                          QStringLiteral("demo-user-with-a-long-name"));
                      userDialogs().ask(window, unopenedAddressQuestion(payment));
                  });
    // The updater's message when no browser opens the package address.
    saveModalShot(folder + QStringLiteral("/updater-no-browser.png"), folder + QStringLiteral("/screen-updater.png"), [] {
        // exec() blocks until the timer in saveModalShot() closes the box.
        AddressBox box(QUrl(QStringLiteral("http://127.0.0.1:9080/Quvexa/update/QuvexaV3.1.2.zip")));
        box.exec();
    });
    saveConvertPageShots(window, folder);
    saveDamagedListShot(window, folder);
    // Back to the start page, which is the background for the message box, the tip and the last
    // whole-screen picture.
    emit g_signalProxy->signal_clickTab(1, 0);
    saveProjectPanelShots(folder);
    saveAccountShots(folder);
    saveLoginShots(window, folder);

    // The box and the tip are made with new and owned by the window, because they must still exist
    // when the timer below fires, after this function has returned.
    auto *box = new MsgBox(window);
    box->setFixedSize(562, 170);
    box->setTitle(QStringLiteral("请确认操作"));
    box->setTipText(QStringLiteral("当前字幕已有时间轴信息，再次执行自动对齐，会清除现有时间轴数据，并应用服务器传回的新数据，是否继续?"));
    box->setOkButtonText(QStringLiteral("确认"));
    box->setCancelButtonText(QStringLiteral("取消"));
    // Half of the fixed size of 562 by 170 is 281 by 85, so the box is centred on the window.
    box->move(window->geometry().center() - QPoint(281, 85));
    box->show();
    auto *tip = new InfoTipWidget(window);
    tip->setTipText(QStringLiteral("保存成功"));
    tip->move(window->geometry().center() + QPoint(-157, 140));
    tip->show();

    // The start page's pop-up under its "more" button, and a logged-in title bar.
    emit g_signalProxy->signal_LoginSuccess(QStringLiteral("demo-user-with-a-long-name"));
    emit g_signalProxy->signal_NoticeShowMoreOperateWidget(window->mapToGlobal(QPoint(window->width() - 144, 11)));

    // The delay leaves time to paint everything shown above. With the window as its context, the
    // timer does not fire once the window is gone, so the box and tip it owns are still valid
    // here.
    QTimer::singleShot(500, window, [window, box, tip, folder]() {
        box->grab().save(folder + QStringLiteral("/msgbox.png"));
        QScreen *screen = QGuiApplication::primaryScreen();
        screen->grabWindow(0).save(folder + QStringLiteral("/screen.png"));
        tip->hide();
        box->hide();
        // Quitting comes last, once all the pictures have been written.
        quitApplication();
    });
}

// QUVEXA_SCREENSHOT_DIR: saves the start-up refusal and closes it.
void shootRefusalOnce(const QString &folder)
{
    // A zero timer waits for the next turn of an event loop. The refusal box opens after this call
    // and runs such a loop, so the shot is taken from inside it.
    QTimer::singleShot(0, [folder]() {
        if (QWidget *box = QApplication::activeModalWidget()) {
            // takeScreenshots() does not run when the start is refused, so the folder has to be
            // created here as well.
            QDir().mkpath(folder);
            box->grab().save(folder + QStringLiteral("/startup-refused.png"));
            // The box waits for an answer; closing it lets the start-up code go on and return.
            box->close();
        }
    });
}

} // namespace

// Checks the folder setting, then hands two hooks to the normal start-up, so the pictures come
// from the program as it really starts. The hooks only set timers and return at once.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString folder = qEnvironmentVariable("QUVEXA_SCREENSHOT_DIR");
    // An unset variable and an empty one both give an empty string. The program then ends with
    // code 2 before any window is made.
    if (folder.isEmpty()) {
        std::fprintf(stderr, "quvexa-screenshots: set QUVEXA_SCREENSHOT_DIR to the folder for the PNGs\n");
        return 2;
    }
    StartHooks hooks;
    // The pictures start 300 ms after the window is shown, from the running event loop, since they
    // need nested loops and painted widgets. The folder is captured by value, as the lambda runs
    // later.
    hooks.onShown = [folder](CotentWidget *window) {
        QTimer::singleShot(300, window, [window, folder]() { takeScreenshots(window, folder); });
    };
    hooks.onRefused = [folder]() { shootRefusalOnce(folder); };
    return runQuvexa(app, hooks);
}
