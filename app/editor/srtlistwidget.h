#pragma once

#include <QColor>
#include <QPair>
#include <QPoint>
#include <QVector>
#include <QWidget>

#include <functional>

class AutoSaveThread;
class QTableWidgetItem;
class SplitTimeWidget;
class SrtPopWidget;
struct SrtEntry;
struct SubtitleLine;

namespace Ui {
class SrtListWidget;
}

// The subtitle table of the editing page: shows the open document's lines
// (g_srtEntries), hands cell edits and row commands to SubtitleDocument,
// follows playback and has a chosen subtitle or script file read and opened.
// Until a list is shown a drop area takes the table's place.
class SrtListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SrtListWidget(QWidget *parent = nullptr);
    ~SrtListWidget() override;

    // Scans g_srtEntries for overlapping neighbours into pairs (always
    // g_overlapPairs), shows their count and paints their text cells red.
    void checkOverlap(QVector<QPair<int, int>> &pairs);
    // Makes the overlapping neighbours a (earlier) and b meet by rule (0, 1, 2).
    void resolveOverlap(int a, int b, int rule);
    // Resolves every pair of the last scan by rule and greys their tags.
    void processOverlap(int rule);
    // Moves every start earlier by startDelta and every end later by endDelta ms.
    void shiftTimes(int startDelta, int endDelta);
    AutoSaveThread *autoSaveThread() const { return m_autoSaveThread; }
    int overlapCursor() const { return m_overlapCursor; }

    SrtPopWidget *popWidget() const { return m_popWidget; }
    SplitTimeWidget *splitWidget() const { return m_splitWidget; }

public slots:
    void slot_loadSrtData();
    void slot_noticeUpdateSrtlistWidgetItem(int i);
    void slot_itemChanged(QTableWidgetItem *item);
    void slot_tablewidgetcellClicked(int row, int column);
    void slot_noticePlayState(int iTag, double dPos, double dStart, double dEnd);
    void slot_cellDoubleClicked(int row, int column);
    void slot_SelectTxtfile(QString strFile);
    void slot_noticeUpdate();
    void slot_clickPrevButton();
    void slot_clickNextButton();
    void slot_clickProcessButton();
    void slot_NoticeProcessOverlay(int iType);
    void slot_NoticeMarginTimeAdjustment(int iStart, int iEndTime, int iType);
    void slot_timerout();
    void slot_rightMenu(QPoint p);
    void slot_noticeColorTag(int iRow, QColor color);
    void slot_noticeCommand(int iRow, QString str);
    // Rebuilds rows, marks and overlap count from g_srtEntries as it is now.
    void showReplacedList();
    // The drop area in the table's place (no subtitle file).
    void showDropZone();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initTable();
    void clearRowHighlight();
    void commitOpenEditor();
    void connectEdits();
    void disconnectEdits();
    void showTable();
    void refreshMadeRows();
    void dropRows();
    void addRows();
    void nextFillTurn(void (SrtListWidget::*step)());
    void endFill();
    void trimAfterFill();
    void setFilling(bool filling);
    void showResting();
    void showRowsInView();
    void makeRowCells(int first, int last);
    static SubtitleLine rowTexts(const SrtEntry &entry);
    void setRowCells(int row, const SubtitleLine &text, bool withToolTip);
    void tintCell(int row, int column, bool on);
    bool hasEntryRow(int row) const;
    void selectOverlapRow(int row);
    void showReading(bool reading);
    void runWhenRead(const std::function<void()> &edit);
    void runWaitingEdits();
    void adjustMargins(int iStart, int iEndTime, int iType);

    Ui::SrtListWidget *ui;
    int m_overlapCursor = -1;
    int m_highlightRow = -1;
    int m_clickedRow = -1;
    int m_menuRow = -1;
    int m_openSerial = 0;
    // A file is being read; the document's replacement count when it began.
    bool m_reading = false;
    quint64 m_replacementsAtRead = 0;
    // The document's replacement count when the table was last filled.
    quint64 m_shownReplacements = 0;
    QVector<std::function<void()>> m_waitingEdits;
    // Set once the overlap scan has marked the rows' text since the fill.
    bool m_overlapMarked = false;
    // Rows still being added to the table, a turn at a time (see addRows).
    bool m_filling = false;
    int m_fillSerial = 0;
    // The rows with cells, in the order they got them.
    QVector<int> m_madeRows;
    SrtPopWidget *m_popWidget = nullptr;
    SplitTimeWidget *m_splitWidget = nullptr;
    AutoSaveThread *m_autoSaveThread = nullptr;
};
