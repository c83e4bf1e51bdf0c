/*
 * Collects the settings of one conversion from the form and turns them into a job. The start
 * button checks login, source and output, builds a TaskItem with its finished ffmpeg arguments,
 * and refuses a source that already has a row or a file without video. It then sends the job to
 * the task table by signal and asks the shared runner to start the next one. Font options are
 * copied into m_style at that moment, while colours go there as soon as they are picked.
 */
#include "convertvideowidget.h"
#include "ui_convertvideowidget.h"

#include "appstate.h"
#include "burnsubtitle.h"
#include "cvtvideowrapper.h"
#include "logingate.h"
#include "nofocusdelegate.h"
#include "settings.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "userdialogs.h"
#include "videoprobe.h"
#include "windowgeometry.h"
#include "xmloperate.h"

#include <QDebug>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace {

const char kFolderKey[] = "/BaseSet/FolderPath";

// Border and margin are repeated with the colour because a new style sheet replaces the old one
// whole. Pure red gives background-color:rgb(255,0,0).
QString swatchStyle(const QColor &colour)
{
    return QStringLiteral("border: 1px solid #5f5f5f;margin: 1px;background-color:rgb(%1,%2,%3);")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue());
}

// The parameters are the values in which the two built-in presets differ; name, type, frame rate
// and video rate are the same for both.
PresetValue builtInPreset(const QString &width, const QString &height, const QString &profile,
                          const QString &level, const QString &audioRate, const QString &sampleRate,
                          const QString &channels)
{
    PresetValue preset;
    preset.setPresetName(QStringLiteral("高清"));
    preset.setPresetType(0);
    preset.setVideoWidth(width);
    preset.setVideoHeight(height);
    preset.setFrameRate(QStringLiteral("29.97"));
    preset.setVideoRate(QStringLiteral("8000"));
    preset.setVideoSet(profile);
    preset.setVideoLevel(level);
    preset.setAudioRate(audioRate);
    preset.setAudioSampleRate(sampleRate);
    preset.setAudioChannel(channels);
    return preset;
}

// Index 0 and -1 (nothing selected) both give an empty string, which stands for an option that was
// not chosen. A box whose first entry is a real value would lose it here.
QString chosenText(const QComboBox *box)
{
    return box->currentIndex() > 0 ? box->currentText() : QString();
}

// The burn-in font the list starts with: Microsoft YaHei where it is
// installed, else a font with Chinese letters, else the list's first.
QString defaultFontFamily(const QStringList &families)
{
    if (families.contains(QStringLiteral("微软雅黑")))
        return QStringLiteral("微软雅黑");
    // A Chinese font counts only when it is also in the given list, because the caller looks up
    // the result's position there. The two named fonts are tried before the rest, which come in
    // the database's order.
    const QStringList chinese = QFontDatabase().families(QFontDatabase::SimplifiedChinese);
    for (const QString &family : {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")}) {
        if (chinese.contains(family) && families.contains(family))
            return family;
    }
    for (const QString &family : chinese) {
        if (families.contains(family))
            return family;
    }
    // value(0) gives an empty string for an empty list, where at(0) would fail.
    return families.value(0);
}

// A name typed without the suffix would leave ffmpeg without a container.
QString withMp4Suffix(const QString &path)
{
    // The comparison ignores case: "clip.MP4" stays as it is, "clip" becomes "clip.mp4" and
    // "clip.avi" becomes "clip.avi.mp4".
    if (QFileInfo(path).suffix().compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0)
        return path;
    return path + QStringLiteral(".mp4");
}


} // namespace

ConvertVideoWidget::ConvertVideoWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ConvertVideoWidget)
{
    ui->setupUi(this);
    // This clears g_presets, so it has to come before ReadPresetList() is given the same list
    // below; in the other order the presets read would be lost.
    initDefaultPresets();
    m_style = SubtitleStyle();
    m_maximised = false;
    ui->label_17->hide();
    ui->comboBox_Level->hide();
    ui->widget_4->refreshLoginState();
    ui->toolButton_color->setStyleSheet(swatchStyle(Qt::white));
    ui->toolButton_outlinecolor->setStyleSheet(swatchStyle(Qt::black));
    XmlOperate().ReadPresetList(presetListFilePath(), g_presets);

    // One delegate serves all these boxes. setItemDelegate() does not take ownership, so the
    // delegate belongs to this widget.
    auto *delegate = new NoFocusDelegate(this);
    for (QComboBox *box : {ui->comboBox_Framerate, ui->comboBox_Videorate, ui->comboBox_Samplerate,
                           ui->comboBox_audioBitrate, ui->comboBox_Setting, ui->comboBox_Level, ui->comboBox_font,
                           ui->comboBox_fontsize, ui->comboBox_maiginv, ui->comboBox_videosize})
        box->setItemDelegate(delegate);
    ui->toolButton_Selectsrt->show();
    ui->lineEdit_Srt->show();
    fillOptionBoxes();

    connect(ui->toolButton_Source, SIGNAL(clicked()), this, SLOT(slot_clickSourceButton()));
    connect(ui->toolButton_Selectsrt, SIGNAL(clicked()), this, SLOT(slot_clickSelectsrtButton()));
    connect(ui->toolButton_Clearsrt, &QToolButton::clicked, this, &ConvertVideoWidget::slot_clickClearsrtButton);
    // The clear button is there while a subtitle is chosen.
    connect(ui->lineEdit_Srt, &QLineEdit::textChanged, ui->toolButton_Clearsrt,
            [this](const QString &text) { ui->toolButton_Clearsrt->setVisible(!text.isEmpty()); });
    // Its place stays when it is hidden: the fields of the row do not move.
    QSizePolicy clearPlace = ui->toolButton_Clearsrt->sizePolicy();
    clearPlace.setRetainSizeWhenHidden(true);
    ui->toolButton_Clearsrt->setSizePolicy(clearPlace);
    // textChanged comes only with a change, so the state that fits the empty field at the start is
    // set by hand.
    ui->toolButton_Clearsrt->setVisible(false);
    connect(ui->toolButton_Destination, SIGNAL(clicked()), this, SLOT(slot_clickDestinationButton()));
    connect(ui->toolButton_Start, SIGNAL(clicked()), this, SLOT(slot_clickStartButton()));
    connect(ui->widget_4, SIGNAL(signal_Maxnormal(bool)), this, SLOT(slot_Maxnormal(bool)));
    connect(ui->toolButton_color, SIGNAL(clicked()), this, SLOT(slot_clickSrtColorButton()));
    connect(ui->toolButton_outlinecolor, SIGNAL(clicked()), this, SLOT(slot_clickSrtOutlineColorButton()));
    slot_addSrtchboxtoggled(true);
}

ConvertVideoWidget::~ConvertVideoWidget()
{
    delete ui;
}

QString ConvertVideoWidget::escapeSubtitlePath(const QString &path)
{
    // The option level is escaped first and the graph level over it, because ffmpeg undoes them
    // the other way round: it splits the filter graph before it reads the option's value.
    return escapeFilterGraphText(escapeFilterOptionValue(path));
}

void ConvertVideoWidget::initDefaultPresets()
{
    // g_presets is a global without a lock here, so it is filled on the GUI thread only.
    assertGuiThread();
    g_presets.clear();
    g_presets.append(builtInPreset(QStringLiteral("1920"), QStringLiteral("1080"), QStringLiteral("Baseline"),
                                   QStringLiteral("3.1"), QStringLiteral("128"), QStringLiteral("16000"),
                                   QStringLiteral("2")));
    g_presets.append(builtInPreset(QStringLiteral("1280"), QStringLiteral("720"), QStringLiteral("Main"),
                                   QStringLiteral("4.0"), QStringLiteral("192"), QStringLiteral("18000"),
                                   QStringLiteral("1")));
}

void ConvertVideoWidget::fillOptionBoxes()
{
    const QStringList families = QFontDatabase().families();
    for (const QString &family : families)
        ui->comboBox_font->addItem(family, QVariant());
    // The position in families is used as the position in the box, which holds as long as the box
    // is empty before the loop. Without a single font the result is -1 and the box is left alone.
    const int chosen = families.indexOf(defaultFontFamily(families));
    if (chosen >= 0)
        ui->comboBox_font->setCurrentIndex(chosen);
}

// Copies the font options into m_style, which collectOptions() hands on, so this has to run first
// when a subtitle is burnt in. Colours are not read here because pickColour() has already stored
// them. A size or margin that is not a whole number becomes 0.
void ConvertVideoWidget::readOptions()
{
    m_style.bold = ui->checkBox_bold->isChecked();
    m_style.italic = ui->checkBox_italic->isChecked();
    m_style.underline = ui->checkBox_underline->isChecked();
    m_style.fontSize = ui->comboBox_fontsize->currentText().toInt();
    m_style.fontName = ui->comboBox_font->currentText();
    m_style.marginV = ui->comboBox_maiginv->currentText().toInt();
    m_style.outline = ui->comboBox_outline->currentText().toInt();
}

ConvertOptions ConvertVideoWidget::collectOptions() const
{
    // Entries follow the order of the profile box. Entry 0 stands for no choice and is not read,
    // because the table is used for positions above 0 only.
    static const char *const kProfiles[] = {"", "baseline", "main", "high"};
    ConvertOptions options;
    options.source = ui->lineEdit_Source->text();
    options.subtitle = ui->lineEdit_Srt->text();
    // Read as the editor reads it: a file saved in GBK burns in as well as UTF-8.
    if (!options.subtitle.isEmpty())
        options.subtitleCharset = inspectBurnSubtitle(options.subtitle).charset;
    options.output = ui->lineEdit_Destination->text();
    options.videoSize = chosenText(ui->comboBox_videosize);
    options.videoRate = chosenText(ui->comboBox_Videorate);
    options.frameRate = chosenText(ui->comboBox_Framerate);
    options.audioRate = chosenText(ui->comboBox_audioBitrate);
    options.sampleRate = chosenText(ui->comboBox_Samplerate);
    const int profile = ui->comboBox_Setting->currentIndex();
    // Position 2 gives "main"; a position past the table, 4 or more, falls back to "baseline"
    // instead of reading beyond its end.
    if (profile > 0)
        options.profile = QLatin1String(profile < 4 ? kProfiles[profile] : "baseline");
    options.style = m_style;
    return options;
}

// Opening and saving share one remembered folder, kept in the settings, so the next dialog starts
// where the last file was picked. A cancelled dialog returns an empty path and leaves the folder
// as it was.
QString ConvertVideoWidget::chooseFile(bool save, const QString &caption, const QString &filter)
{
    const QString folder = getConfigValue(QLatin1String(kFolderKey));
    const QString path = save ? userDialogs().saveFile(this, caption, folder, filter)
                              : userDialogs().openFile(this, caption, folder, filter);
    if (!path.isEmpty())
        setConfigValue(QLatin1String(kFolderKey), QFileInfo(path).absolutePath());
    return path;
}

void ConvertVideoWidget::slot_clickSourceButton()
{
    const QString path = chooseFile(false, QStringLiteral("选择视频文件"),
                                    QStringLiteral("视频文件(*.avi *.mp4 *.mkv *.mpg *.mpeg *.wmv *.flv *.mov);;所有文件(*)"));
    if (!path.isEmpty())
        ui->lineEdit_Source->setText(path);
}

void ConvertVideoWidget::slot_clickSelectsrtButton()
{
    const QString path = chooseFile(false, QStringLiteral("选择字幕文件"), QStringLiteral("字幕文件(*.srt *.ass)"));
    if (!path.isEmpty())
        ui->lineEdit_Srt->setText(path);
}

void ConvertVideoWidget::slot_clickClearsrtButton()
{
    ui->lineEdit_Srt->clear();
}

void ConvertVideoWidget::slot_clickDestinationButton()
{
    const QString path = chooseFile(true, QStringLiteral("保存文件"), QStringLiteral("mp4文件(*.mp4)"));
    if (!path.isEmpty())
        ui->lineEdit_Destination->setText(path);
}

bool ConvertVideoWidget::pickColour(QWidget *swatch, QString &colour)
{
    // A cancelled dialog gives an invalid colour. Swatch and stored text then both keep their old
    // value, so the two stay in step.
    const QColor chosen = userDialogs().chooseColor(nullptr, Qt::white, QString());
    if (!chosen.isValid())
        return false;
    swatch->setStyleSheet(swatchStyle(chosen));
    colour = assColourText(chosen);
    return true;
}

void ConvertVideoWidget::slot_clickSrtColorButton()
{
    pickColour(ui->toolButton_color, m_style.primaryColour);
}

void ConvertVideoWidget::slot_clickSrtOutlineColorButton()
{
    pickColour(ui->toolButton_outlinecolor, m_style.outlineColour);
}

void ConvertVideoWidget::slot_addSrtchboxtoggled(bool)
{
}

void ConvertVideoWidget::loadCurrentProject()
{
    // The notice does not end the call: the video can still be filled in, and the subtitle can be
    // chosen by hand.
    if (g_exportSrtPath.isEmpty())
        userDialogs().notice(QStringLiteral("当前工程字幕未保存或不存在，请先保存srt格式字幕文件再进行压制，或者自行手动添加现有字幕文件！"), this);
    static const QStringList kVideoSuffixes{QStringLiteral("avi"), QStringLiteral("mp4"), QStringLiteral("mkv"),
                                            QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("wmv"),
                                            QStringLiteral("flv"), QStringLiteral("mov")};
    // A project whose media has another suffix, such as an mp3, leaves the source field unchanged.
    if (kVideoSuffixes.contains(QFileInfo(g_mediaPath).suffix().toLower()))
        ui->lineEdit_Source->setText(g_mediaPath);
    // An empty path has an empty suffix, so it fails this test too and does not wipe a subtitle
    // chosen before.
    if (QFileInfo(g_exportSrtPath).suffix().toLower() == QLatin1String("srt"))
        ui->lineEdit_Srt->setText(g_exportSrtPath);
}

void ConvertVideoWidget::slot_clickStartButton()
{
    assertGuiThread();
    if (!passesLoginGate())
        return;
    const QString source = ui->lineEdit_Source->text();
    if (source.isEmpty()) {
        userDialogs().notice(QStringLiteral("未添加视频文件，请添加！"), this);
        return;
    }
    if (ui->lineEdit_Destination->text().isEmpty()) {
        userDialogs().notice(QStringLiteral("未指定输出文件，请设置！"), this);
        return;
    }
    const QString output = withMp4Suffix(ui->lineEdit_Destination->text());
    // The completed name goes back into the field because collectOptions() reads the output from
    // there; otherwise the arguments would lack the suffix that task.output has.
    ui->lineEdit_Destination->setText(output);
    // The font options matter for burnt-in text alone, so they are read when there is a subtitle.
    // This must come before collectOptions() copies m_style.
    if (!ui->lineEdit_Srt->text().isEmpty())
        readOptions();

    TaskItem task;
    task.seq = g_videoTasks.size();
    QStringList usedNames;
    for (const TaskItem &job : qAsConst(g_videoTasks))
        usedNames << job.name;
    // The name doubles as the job's id: the runner's taskId() is compared with it below. Two jobs
    // created within the same time stamp must therefore still differ, which is why the names in
    // use are passed in.
    task.name = uniqueJobName(currentTimeStamp(), usedNames);
    qDebug().noquote() << "conversion job" << task.name;
    task.source = source;
    task.subtitle = ui->lineEdit_Srt->text();
    task.output = output;
    task.type = TaskTypeConversion;
    task.progress = 0;
    task.state = 0;
    task.status = QStringLiteral("等待中...");
    // The arguments are fixed now, so later changes to the form do not reach a job that is
    // waiting.
    task.args = buildConvertArguments(collectOptions());

    // A source may have one row at a time. Paths are compared as text, and nothing has been queued
    // yet, so returning here simply drops the task.
    for (const BatchTask &row : qAsConst(g_batchTasks)) {
        if (row.mediaPath == source) {
            userDialogs().notice(QStringLiteral("视频文件任务已经存在，请删除后再添加!"), this);
            return;
        }
    }

    // Probing here tells the user at once. The runner probes again when the job's turn comes,
    // since the file may have changed or gone by then.
    const VideoProbe probe = probeVideo(source);
    if (!probe.readable) {
        userDialogs().notice(QStringLiteral("无法读取视频文件，请检查文件是否存在或已损坏！"), this);
        return;
    }
    if (!probe.hasVideo) {
        userDialogs().notice(QStringLiteral("所选文件中没有视频画面，请选择视频文件！"), this);
        return;
    }

    emit g_signalProxy->signal_clickTab(PageTasks, 0);
    // The row has to be in the queue before startNext() runs, because the runner takes its jobs
    // from there and not from this task.
    emit g_signalProxy->signal_addVideoTask(task);
    // The job runs through its row: at once when the runner is idle, else when its turn comes.
    CvtVideoWrapper *runner = CvtVideoWrapper::instance();
    runner->startNext();
    // startNext() may have picked an older waiting job, or another may be running already, so the
    // state becomes 1 only when the runner names this very job.
    if (runner->isRunning() && runner->taskId() == task.name)
        task.state = 1;
    g_videoTasks.append(task);
}

void ConvertVideoWidget::slot_Maxnormal(bool)
{
    QWidget *mainWindow = window();
    m_maximised = !m_maximised;
    const QRect area = setWindowMaximised(mainWindow, m_maximised);
    // Inside another window the page is fitted to the maximised area, one pixel higher. When the
    // page is the window itself, this step is skipped.
    if (m_maximised && mainWindow != this)
        setGeometry(area.translated(0, -1));
}
