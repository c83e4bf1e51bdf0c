#include "srtprogresswidget.h"
#include "ui_srtprogresswidget.h"

#include "appstate.h"
#include "sessionexpiry.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "srtthread.h"
#include "subtitledocument.h"

#include <climits>
#include <QTimer>

namespace {
const int kCompletionPauseMs = 200;
}

SrtProgressWidget::SrtProgressWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SrtProgressWidget)
{
    ui->setupUi(this);
    // A child of the overlay: it paints no background of its own, so the
    // overlay's dimming shows around the indicator, text and bar.
    setAttribute(Qt::WA_NoSystemBackground);
    // A failure names the file and the cause: long texts wrap, never cut.
    ui->label_Tip->setWordWrap(true);
    // A child, so that it lives in the window tree and is waited for at quit.
    m_thread = new SrtThread(this);
    connect(m_thread, &SrtThread::signal_noticeProgress, this, &SrtProgressWidget::slot_noticeProgress);
    connect(m_thread, &SrtThread::signal_noticeError, this, &SrtProgressWidget::slot_noticeError);
    connect(m_thread, &QThread::finished, this, &SrtProgressWidget::slot_threadFinished);
}

SrtProgressWidget::~SrtProgressWidget()
{
    // A running QThread must not be destroyed.
    m_thread->wait();
    delete ui;
}

void SrtProgressWidget::startTask()
{
    SrtJobInput input;
    input.mediaPath = g_mediaPath;
    input.scriptPath = g_textPath;
    input.session = UserSession::instance().session();
    input.userName = g_userName;
    input.recognition = g_taskType;
    if (!m_thread->startJob(input))
        return;
    // Each job starts from 0, not from where the last one (done or failed) stopped.
    ui->progressBar->setValue(0);
    ui->label_Movie->startAnimation();
}

void SrtProgressWidget::setTipText(const QString &text)
{
    ui->label_Tip->setText(text);
}

QString SrtProgressWidget::tipText() const
{
    return ui->label_Tip->text();
}

void SrtProgressWidget::setMovieHidden(bool b)
{
    ui->progressBar->setHidden(b);
}

void SrtProgressWidget::setBusy(bool busy)
{
    if (busy)
        ui->label_Movie->startAnimation();
    else
        ui->label_Movie->stopAnimation();
}

void SrtProgressWidget::setProgressValue(int percent)
{
    ui->progressBar->setValue(percent);
}

int SrtProgressWidget::progressValue() const
{
    return ui->progressBar->value();
}

bool SrtProgressWidget::isProgressHidden() const
{
    return ui->progressBar->isHidden();
}

int SrtProgressWidget::percentOf(qint64 pos, qint64 total)
{
    if (total == 0)
        return 0;
    const qint64 percent = pos * 100 / total;
    if (percent < 0)
        return 0;
    return percent > INT_MAX ? INT_MAX : int(percent);
}

void SrtProgressWidget::slot_noticeProgress(int pos, int total, QString strText)
{
    if (ui->label_Tip->text() != strText)
        ui->label_Tip->setText(strText);
    const int percent = percentOf(pos, total);
    // Above 100 the bar keeps what it showed.
    if (percent <= 100 && percent != ui->progressBar->value())
        ui->progressBar->setValue(percent);
}

void SrtProgressWidget::slot_noticeError(QString str)
{
    assertGuiThread();
    ui->label_Tip->setText(str);
    ui->label_Movie->stopAnimation();
    g_taskType = false;
    emit g_signalProxy->signal_noticeGenerateSrtError();
    checkSessionAfterFailure(m_thread->result(), this, [this] { ui->label_Tip->setText(sessionEndedText()); });
}

void SrtProgressWidget::slot_threadFinished()
{
    assertGuiThread();
    if (m_thread->result() != 0)
        return;
    // The list is read by the editor only after the job thread wrote it.
    // The job's lines belong to no subtitle file on disk; an aligned script
    // stays the text file, recognised lines come from none.
    DocumentContent result;
    result.lines = m_thread->takeEntries();
    if (!g_taskType) {
        result.textPath = g_textPath;
        result.textEncoding = g_textEncoding;
    }
    subtitleDocument().replace(std::move(result), SubtitleDocument::Saved::No);
    g_wavPath = m_thread->wavPath();
    g_taskType = false;
    QTimer::singleShot(kCompletionPauseMs, this, &SrtProgressWidget::completeJob);
}

void SrtProgressWidget::completeJob()
{
    assertGuiThread();
    emit g_signalProxy->signal_noticeShowBottomtoolWidget();
    emit g_signalProxy->signal_showJobMedia(g_mediaPath);
    if (parentWidget())
        parentWidget()->hide();
    g_taskRunning = false;
}
