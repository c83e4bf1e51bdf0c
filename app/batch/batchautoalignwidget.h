#pragma once

#include "batchtask.h"
#include "projectitem.h"
#include "taskitem.h"

#include <QModelIndex>
#include <QWidget>

#include <functional>

namespace Ui {
class BatchAutoalignWidget;
}

class BatchThread;
class ButtonDelegate;
class InfoTipWidget;
class ProgressBarDelegate;
class TableModel;

// The task page's table: media rows run one after another through
// BatchThread, conversion rows through the ffmpeg runner. The rows and their
// states are batchQueue()'s; the model shows them.
class BatchAutoalignWidget : public QWidget
{
    Q_OBJECT
public:
    using ShowInFolder = std::function<void(const QString &)>;

    explicit BatchAutoalignWidget(QWidget *parent = nullptr);
    ~BatchAutoalignWidget() override;

    void initTaskTable();
    void addMediaFiles(const QStringList &paths);
    void reloadModel();
    int columnsWidth(int n) const;
    int rowsHeight(int n) const;

    // Test seam: the file-manager call.
    void setShowInFolder(ShowInFolder show);

    TableModel *model() const { return m_model; }
    BatchThread *batchThread() const { return m_batchThread; }
    ButtonDelegate *buttonDelegate() const { return m_buttonDelegate; }
    InfoTipWidget *tipWidget() const { return m_tipWidget; }
    // A media row is running, or its thread is still writing its files.
    bool isBusy() const;
    // While a row runs, asks whether to quit all the same, saying what is
    // lost; true when the program may end.
    bool askToQuit();

public slots:
    void slot_clickStartButton();
    void slot_clickPauseButton();
    void slot_clickAllStartButton();
    void slot_clickAllPauseButton();
    void slot_clickDeleteButton();
    void slot_clickCleartmpButton();
    void slot_ClickaddMediaButton();
    void slot_ClickaddTxtButton(QModelIndex index, QString text);
    void slot_noticeBatchProgress(int number, int pos, int total, QString strText);
    void slot_timeout();
    void slot_Threadfinished();
    void slot_addVideoTask(TaskItem item);
    void slot_Convertprogress(QString tid, int iProgress);
    void slot_openFilePath(QModelIndex item);
    void slot_ReSetModel();
    void setHeaderSection(bool ismax);
    void slot_projectReady(ProjectItem item);

private:
    void startRows(bool all);
    void pauseRows(bool all);
    void stopRunningConversion(const QList<int> &keys, bool remove);
    void pauseRunningMediaRow(int key);
    void startNextRow();
    QList<int> selectedRowsDescending() const;
    QList<int> targetKeys(bool all) const;
    void fitStatusColumn();
    void fitIntoView();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:

    Ui::BatchAutoalignWidget *ui;
    TableModel *m_model;
    ProgressBarDelegate *m_progressDelegate = nullptr;
    BatchThread *m_batchThread;
    // After a failed row, while the service is asked whether the session holds.
    bool m_checkingSession = false;
    InfoTipWidget *m_tipWidget;
    ButtonDelegate *m_buttonDelegate = nullptr;
    ShowInFolder m_showInFolder;
    int m_statusWidth = 0;  // what the status texts asked for at the last fit
    bool m_maximisedWidths = false;  // the column widths last set are the maximised window's
};
