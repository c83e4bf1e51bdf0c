#pragma once

#include <QWidget>

class SrtThread;

namespace Ui {
class SrtProgressWidget;
}

// The progress panel of the editing page's cloud job. It owns the one job
// thread; when a job has finished well it swaps the job's list into
// g_srtEntries and has the editor rebuilt through the hub.
class SrtProgressWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SrtProgressWidget(QWidget *parent = nullptr);
    ~SrtProgressWidget() override;

    // Starts a job on g_mediaPath, g_textPath, the session, g_userName and
    // the job kind g_taskType; does nothing while a job still runs.
    void startTask();
    void setTipText(const QString &text);
    QString tipText() const;
    void setMovieHidden(bool b);
    // Spins the busy indicator or stops it.
    void setBusy(bool busy);
    void setProgressValue(int percent);
    int progressValue() const;
    bool isProgressHidden() const;

    SrtThread *srtThread() const { return m_thread; }

    // pos * 100 / total without overflow; 0 for a total of 0 or below 0.
    static int percentOf(qint64 pos, qint64 total);

public slots:
    void slot_noticeProgress(int pos, int total, QString strText);
    void slot_noticeError(QString str);

private slots:
    void slot_threadFinished();

private:
    void completeJob();

    Ui::SrtProgressWidget *ui;
    SrtThread *m_thread = nullptr;
};
