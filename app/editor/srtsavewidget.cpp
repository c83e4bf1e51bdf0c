/*
 * Exports the subtitle list to a file the user picks, with the writing done on a worker thread. A
 * click on save settles format, path and encoding on the GUI thread, then startWriting() copies
 * the list and starts the writer. When the writer finishes, finishWriting() runs back on the GUI
 * thread and either reports a failure or closes the window. m_writer is non-null exactly while a
 * write is pending; it blocks a second save and the closing of the window.
 */
#include "srtsavewidget.h"
#include "ui_srtsavewidget.h"

#include "appstate.h"
#include "dialogplacement.h"
#include "msgbox.h"
#include "settings.h"
#include "srtentry.h"
#include "subtitleformats.h"
#include "userdialogs.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// The values are the indexes of the format combo box and of kFormats, so all three must keep the
// same order.
enum Format { Srt = 0, Ass = 1, Vtt = 2, Txt = 3, Lrc = 4 };

struct FormatInfo
{
    const char *extension;
    // Shown with full-width parentheses; the trailing ASCII pattern is what
    // the file dialog filters by.
    const char *filter;
};

const FormatInfo kFormats[] = {
    {".srt", "SubRip-SRT（*.srt）(*.srt)"},
    {".ass", "Advanced Sub Station Alpha-ASS（*.ass）(*.ass)"},
    {".vtt", "WebVTT（*.vtt）(*.vtt)"},
    {".txt", "TXT（*.txt）(*.txt)"},
    {".lrc", "LRC（*.lrc）(*.lrc)"},
};

// Maps the encoding combo box's index; 3, and also -1 for no selection, gives UTF-8.
QByteArray codecNameFor(int index)
{
    switch (index) {
    case 0:
        return QByteArrayLiteral("GBK");
    case 1:
        return QByteArrayLiteral("GB18030");
    case 2:
        return QByteArrayLiteral("Big5");
    default:
        return QByteArrayLiteral("UTF-8");
    }
}

// Runs on the writer thread, so it works from its arguments alone. The ASS and WebVTT writers
// report success as 0 and take no codec name, while the others return a bool.
bool writeFormat(int format, const SrtEntryList &lines, const QString &path, const QString &title,
                 const QByteArray &codecName)
{
    switch (format) {
    case Srt:
        return exportSrtFile(lines, path, codecName);
    case Ass:
        return writeAssFile(path, lines, title) == 0;
    case Vtt:
        return writeVttFile(path, lines) == 0;
    case Txt:
        return exportTxtFile(lines, path, codecName);
    default:
        return exportLrcFile(lines, path, codecName);
    }
}

} // namespace

SrtSaveWidget::SrtSaveWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SrtSaveWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::Tool);
    setWindowModality(Qt::ApplicationModal);
    clickOnEnter(this, ui->pushButton_Save);
    setAttribute(Qt::WA_DeleteOnClose);
    // The form's size was made for another font: grow to fit the hint's
    // lines in the CJK font used here.
    ensurePolished();
    setFixedSize(layout()->sizeHint().expandedTo(minimumSize()));
    connect(ui->pushButton_Save, &QPushButton::clicked, this, &SrtSaveWidget::slot_clickSaveButton);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, &SrtSaveWidget::slot_clickCancelButton);
    connect(ui->comboBox_fileformat, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SrtSaveWidget::slot_fileFormatComboboxIndexChanged);
}

SrtSaveWidget::~SrtSaveWidget()
{
    // Reached with a writer when the window is destroyed without close(). A running QThread must
    // not be destroyed, and the finished handler that would have released it can no longer run for
    // this object.
    if (m_writer) {
        m_writer->wait();
        delete m_writer.data();
    }
    delete ui;
}

void SrtSaveWidget::slot_fileFormatComboboxIndexChanged(int index)
{
    if (index < 0)
        return;
    // ASS and WebVTT are pinned to entry 3, UTF-8, with the box disabled; the other formats go
    // back to entry 0, GBK.
    const bool choosable = index == Srt || index == Txt || index == Lrc;
    ui->comboBox_codeformat->setCurrentIndex(choosable ? 0 : 3);
    ui->comboBox_codeformat->setEnabled(choosable);
}

QString SrtSaveWidget::suggestedBase()
{
    QString source = g_exportSrtPath;
    if (source.isEmpty())
        source = g_mediaPath;
    if (source.isEmpty())
        source = g_textPath;
    const QFileInfo info(source);
    return QStringLiteral("%1/%2").arg(info.absolutePath(), info.baseName());
}

void SrtSaveWidget::slot_clickSaveButton()
{
    if (m_writer)
        return;
    // A combo box without a selection reports -1, which is clamped to SubRip so that kFormats is
    // not read out of range.
    const int format = qBound(0, ui->comboBox_fileformat->currentIndex(), int(Lrc));
    const FormatInfo &info = kFormats[format];
    const QString extension = QString::fromLatin1(info.extension);
    const QString suggested = suggestedBase() + extension;
    QString path = userDialogs().saveFile(this, QStringLiteral("保存字幕"), suggested,
                                          QString::fromUtf8(info.filter));
    if (path.isEmpty())
        return;
    // A different ending is kept and the right one added: "talk.ass" saved as SubRip becomes
    // "talk.ass.srt".
    if (path.size() <= 4 || !path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;
    // Asked once the file is chosen: taking UTF-8 writes that same file.
    QByteArray codecName = codecNameFor(ui->comboBox_codeformat->currentIndex());
    // May change codecName to UTF-8, so it has to come before startWriting() copies the name.
    if ((format == Srt || format == Txt || format == Lrc) && !codecHoldsEveryLine(codecName))
        return;
    startWriting(format, path, suggested, codecName);
}

void SrtSaveWidget::startWriting(int format, const QString &path, const QString &title, const QByteArray &codecName)
{
    SrtEntryList lines;
    {
        // Shares the list: later edits copy it, the writer keeps these lines.
        QMutexLocker locker(&g_srtEntriesMutex);
        lines = g_srtEntries;
    }
    // Shared by both lambdas, because this function returns before the writer has set the result.
    auto written = std::make_shared<std::atomic<bool>>(false);
    QThread *writer = QThread::create([=] { *written = writeFormat(format, lines, path, title, codecName); });
    // With this as the context object the handler is queued to the GUI thread, where widgets may
    // be touched.
    connect(writer, &QThread::finished, this, [=] {
        // Cleared before finishWriting(), whose close() would otherwise be refused by
        // closeEvent().
        m_writer.clear();
        writer->deleteLater();
        finishWriting(format, path, *written);
    });
    m_writer = writer;
    setWriting(true);
    writer->start();
}

void SrtSaveWidget::finishWriting(int format, const QString &path, bool written)
{
    assertGuiThread();
    setWriting(false);
    if (!written) {
        // The window stays open with its controls enabled again, so the user can try another path
        // or format.
        userDialogs().notice(QStringLiteral("字幕导出失败！"), this);
        return;
    }
    // suggestedBase() looks at this path first, so the next export is offered the same folder and
    // base name.
    if (format == Srt || format == Ass || format == Vtt)
        g_exportSrtPath = path;
    if (format == Srt)
        rememberFolderOf(path);
    close();
}

void SrtSaveWidget::setWriting(bool writing)
{
    ui->pushButton_Save->setEnabled(!writing);
    ui->pushButton_Cancel->setEnabled(!writing);
    ui->comboBox_fileformat->setEnabled(!writing);
    const int format = ui->comboBox_fileformat->currentIndex();
    // The format is checked again here, or the end of a write would unlock the encoding box for
    // ASS and WebVTT.
    ui->comboBox_codeformat->setEnabled(!writing && (format == Srt || format == Txt || format == Lrc));
    setCursor(writing ? Qt::BusyCursor : Qt::ArrowCursor);
}

// The window stays until its file is written.
void SrtSaveWidget::closeEvent(QCloseEvent *event)
{
    if (m_writer)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

// A line the chosen encoding cannot hold would be written as "?": the user
// exports in UTF-8 instead, or not at all.
bool SrtSaveWidget::codecHoldsEveryLine(QByteArray &codecName)
{
    // The row counts from 0 and is negative when all lines fit; the message counts from 1, so row
    // 4 is shown as 5.
    const int row = firstEntryNotHeld(g_srtEntries, codecName);
    if (row < 0)
        return true;
    const QString text = QStringLiteral("第%1行含有%2编码无法保存的字符。\n确认后改用UTF-8编码导出，取消则不导出。")
                             .arg(row + 1)
                             .arg(QString::fromLatin1(codecName));
    if (!userDialogs().confirm(text, this))
        return false;
    codecName = QByteArrayLiteral("UTF-8");
    return true;
}

void SrtSaveWidget::slot_clickCancelButton()
{
    qDebug() << "cancel";
    close();
}
