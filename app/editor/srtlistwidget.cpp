#include "srtlistwidget.h"
#include "ui_srtlistwidget.h"

#include "appstate.h"
#include "autosavethread.h"
#include "customdelegate.h"
#include "dialogplacement.h"
#include "localcodec.h"
#include "msgbox.h"
#include "overlapcheck.h"
#include "overlaprules.h"
#include "rowcommands.h"
#include "sharedcolors.h"
#include "signalproxy.h"
#include "splittimewidget.h"
#include "srtentry.h"
#include "srtpopwidget.h"
#include "subtitledocument.h"
#include "userdialogs.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextCodec>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <limits>

#include <malloc.h>

namespace {

const int kColumnCount = 4;
const int kTextColumn = 3;
// Rows given cells on either side of the shown ones, so that scrolling by a
// page or a key finds its cells made.
const int kRowMargin = 100;
// Rows added to the table per turn of the event loop: a million at once
// would hold the window for a quarter of a second.
const int kRowsPerTurn = 50000;
// The table keeps arrays of 4 slots per row and of 1 slot per row that
// double in place of growing: passing a power of two of rows copies all
// they hold into new memory, 24 MB at half a million rows. Around each power
// of two from this one the rows come one per turn, so that each array's
// copy, a row or so apart, takes a turn of its own.
const int kFirstSteppedPower = 1 << 16;
const int kSteppedRows = 8;

// The row count the table grows to next, from rows towards count.
int nextRowCount(int rows, int count)
{
    const int next = qMin(count, rows + kRowsPerTurn);
    for (qint64 power = kFirstSteppedPower; power <= next + kSteppedRows; power *= 2) {
        const qint64 stepFrom = power - kSteppedRows;
        if (rows < stepFrom && next > stepFrom)
            return int(stepFrom);
        if (rows >= stepFrom && rows <= power)
            return qMin(count, rows + 1);
    }
    return next;
}

// Texts come from files: the tooltip must not interpret them as rich text.
QString plainToolTip(const QString &text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

// A cell whose first text, alignment, text colour and tooltip are given
// when asked instead of being stored in the item's value list: a fill of many
// rows then makes one allocation less per cell and none for the rest. A value
// set later (an edit, a tint) is stored as usual and takes precedence.
class SrtCellItem : public QTableWidgetItem
{
public:
    SrtCellItem(const QString &text, Qt::Alignment alignment)
        : m_text(text)
        , m_alignment(alignment)
    {
    }
    // The tooltip shows the first text, also after the cell is edited.
    void showTextAsToolTip() { m_textAsToolTip = true; }
    void setTextColor(const QColor &color)
    {
        m_textColor = color;
        m_hasTextColor = true;
    }

    QVariant data(int role) const override
    {
        const QVariant stored = QTableWidgetItem::data(role);
        return stored.isValid() ? stored : givenData(role);
    }
    // Setting the value the cell already has is no change, as for a stored one.
    void setData(int role, const QVariant &value) override
    {
        if (value.isValid() && !QTableWidgetItem::data(role).isValid() && value == givenData(role))
            return;
        QTableWidgetItem::setData(role, value);
    }

private:
    QVariant givenData(int role) const
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_text;
        case Qt::TextAlignmentRole:
            return int(m_alignment);
        case Qt::ForegroundRole:
            return m_hasTextColor ? QVariant(QBrush(m_textColor)) : QVariant();
        case Qt::ToolTipRole:
            return m_textAsToolTip ? QVariant(plainToolTip(m_text)) : QVariant();
        default:
            return QVariant();
        }
    }

    QString m_text;
    Qt::Alignment m_alignment;
    QColor m_textColor;
    bool m_hasTextColor = false;
    bool m_textAsToolTip = false;
};

// Decimal text of a positive row number, made in one allocation.
QString rowNumberText(int number)
{
    char digits[12];
    int start = sizeof digits;
    do {
        digits[--start] = char('0' + number % 10);
        number /= 10;
    } while (number > 0);
    return QString::fromLatin1(digits + start, int(sizeof digits) - start);
}

// True when the text does not end inside a two- or four-byte GB18030 character.
bool endsOnCharacter(const QByteArray &local, bool *ascii)
{
    *ascii = true;
    const int size = local.size();
    int i = 0;
    while (i < size) {
        const auto byte = static_cast<unsigned char>(local[i]);
        if (byte >= 0x81 && byte <= 0xFE) {
            *ascii = false;
            const bool fourBytes = i + 1 < size && local[i + 1] >= '0' && local[i + 1] <= '9';
            i += fourBytes ? 4 : 2;
        } else {
            *ascii = *ascii && byte < 0x80;
            ++i;
        }
    }
    return i == size;
}

// Entry text for the table. The codec keeps its converter in one state
// object across calls (the one-shot call builds a new converter every time);
// a text that ends inside a character would leave bytes in that state, so it
// takes the one-shot path. GUI thread only.
QString entryText(const QByteArray &local)
{
    bool ascii = true;
    if (!endsOnCharacter(local, &ascii))
        return fromLocalText(local);
    if (ascii)
        return QString::fromLatin1(local);
    static QTextCodec::ConverterState state;
    return localCodec()->toUnicode(local.constData(), local.size(), &state);
}

} // namespace

SrtListWidget::SrtListWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SrtListWidget)
{
    ui->setupUi(this);
    connect(g_signalProxy, &SignalProxy::signal_SelectTxtfile, this, &SrtListWidget::slot_SelectTxtfile);
    connect(g_signalProxy, &SignalProxy::signal_NoticeProcessOverlay, this, &SrtListWidget::slot_NoticeProcessOverlay);
    connect(g_signalProxy, &SignalProxy::signal_NoticeMarginTimeAdjustment, this,
            &SrtListWidget::slot_NoticeMarginTimeAdjustment);
    m_splitWidget = new SplitTimeWidget(nullptr);
    connect(m_splitWidget, &SplitTimeWidget::signal_noticeUpdate, this, &SrtListWidget::slot_noticeUpdate);
    initTable();
    // The table takes no keyboard focus: the edit key reaches it as a shortcut.
    auto *editKey = new QShortcut(QKeySequence(Qt::Key_F2), this);
    editKey->setContext(Qt::WindowShortcut);
    connect(editKey, &QShortcut::activated, this, [this] {
        QTableWidget *table = ui->tableWidget;
        const bool editing = table->isAncestorOf(QApplication::focusWidget());
        if (table->isVisible() && table->currentItem() && !editing)
            table->editItem(table->currentItem());
    });
    ui->tableWidget->setShowGrid(false);
    ui->tableWidget->hide();
    connect(ui->toolButton_Prev, &QToolButton::clicked, this, &SrtListWidget::slot_clickPrevButton);
    connect(ui->toolButton_Next, &QToolButton::clicked, this, &SrtListWidget::slot_clickNextButton);
    connect(ui->toolButton_Process, &QToolButton::clicked, this, &SrtListWidget::slot_clickProcessButton);
    m_autoSaveThread = new AutoSaveThread(this);
    connect(m_autoSaveThread, &AutoSaveThread::signal_writeBackProblem, this,
            [this](const QString &text) { userDialogs().notice(text, this); }, Qt::QueuedConnection);
    m_autoSaveThread->setRunning(true);
    m_autoSaveThread->start(QThread::InheritPriority);
}

SrtListWidget::~SrtListWidget()
{
    m_autoSaveThread->stop();
    delete m_popWidget;
    delete m_splitWidget;
    delete ui;
}

void SrtListWidget::initTable()
{
    QTableWidget *table = ui->tableWidget;
    table->setColumnCount(kColumnCount);
    table->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("开始时间"),
                                      QStringLiteral("结束时间"), QStringLiteral("文本内容")});
    table->setAlternatingRowColors(true);
    table->setItemDelegate(new CustomDelegate(table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[kColumnCount] = {68, 100, 100, 370};
    for (int column = 0; column < kColumnCount; ++column)
        table->setColumnWidth(column, widths[column]);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionsClickable(false);
    const QString scrollStyle = QStringLiteral(
        "QScrollBar{background:rgb(220, 220,220); %1}"
        "QScrollBar::handle{background:rgb(180,180,180); border:2px solid transparent; border-radius:5px;}"
        "QScrollBar::handle:hover{background:rgb(112, 112,112);}"
        "QScrollBar::sub-line{background:transparent;}QScrollBar::add-line{background:transparent;}"
        // Without a least length a long list's handle shrinks to nothing
        // and can no longer be taken with the mouse; the hidden arrow
        // buttons take no room, so no part of the handle lies under one.
        "QScrollBar::handle:vertical{min-height:20px;}QScrollBar::handle:horizontal{min-width:20px;}"
        "QScrollBar::sub-line:vertical,QScrollBar::add-line:vertical{height:0px;}"
        "QScrollBar::sub-line:horizontal,QScrollBar::add-line:horizontal{width:0px;}");
    table->verticalScrollBar()->setStyleSheet(scrollStyle.arg(QStringLiteral("width: 16px;")));
    table->horizontalScrollBar()->setStyleSheet(scrollStyle.arg(QStringLiteral("height: 16px;")));
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QTableWidget::customContextMenuRequested, this, &SrtListWidget::slot_rightMenu);
    m_popWidget = new SrtPopWidget(nullptr);
    m_popWidget->resize(50, 200);
    connect(m_popWidget, &SrtPopWidget::signal_noticeColorTag, this, &SrtListWidget::slot_noticeColorTag);
    connect(m_popWidget, &SrtPopWidget::signal_noticeCommand, this, &SrtListWidget::slot_noticeCommand);
    connect(table, &QTableWidget::cellClicked, this, &SrtListWidget::slot_tablewidgetcellClicked);
    connect(table, &QTableWidget::cellDoubleClicked, this, &SrtListWidget::slot_cellDoubleClicked);
    connect(g_signalProxy, &SignalProxy::signal_StartEditSrt, this, &SrtListWidget::slot_loadSrtData);
    connect(g_signalProxy, &SignalProxy::signal_noticeUpdateSrtlistWidgetItem, this,
            &SrtListWidget::slot_noticeUpdateSrtlistWidgetItem);
    connect(g_signalProxy, &SignalProxy::signal_noticePlayState, this, &SrtListWidget::slot_noticePlayState);
    connect(g_signalProxy, &SignalProxy::signal_srtListReplaced, this, &SrtListWidget::showReplacedList);
    connect(g_signalProxy, &SignalProxy::signal_mediaClosed, this, &SrtListWidget::showDropZone);
    // Cells are made only for the rows near the view (see showRowsInView).
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &SrtListWidget::showRowsInView);
    connect(table->verticalScrollBar(), &QScrollBar::rangeChanged, this, &SrtListWidget::showRowsInView);
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { makeRowCells(current.row(), current.row()); });
    table->viewport()->installEventFilter(this);
    connectEdits();
}

bool SrtListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->tableWidget->viewport()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Paint))
        showRowsInView();
    return QWidget::eventFilter(watched, event);
}

// A long list would take seconds to get all its cells; rows get theirs when
// they come near the view, are made current or are changed, and keep them.
void SrtListWidget::showRowsInView()
{
    QTableWidget *table = ui->tableWidget;
    const int rows = qMin(table->rowCount(), g_srtEntries.size());
    if (rows == 0)
        return;
    const int height = table->viewport()->height();
    const int first = qMax(0, table->rowAt(0));
    int last = height > 0 ? table->rowAt(height - 1) : first;
    // Past the end of the rows: all from the first shown one fit.
    if (last < 0)
        last = rows - 1;
    makeRowCells(qMax(0, first - kRowMargin), qMin(rows - 1, last + kRowMargin));
}

void SrtListWidget::makeRowCells(int first, int last)
{
    QTableWidget *table = ui->tableWidget;
    last = qMin(last, qMin(table->rowCount(), g_srtEntries.size()) - 1);
    first = qMax(first, 0);
    while (first <= last && table->item(first, 0))
        ++first;
    while (last >= first && table->item(last, 0))
        --last;
    if (first > last)
        return;
    disconnectEdits();
    {
        // One change report for all the new cells instead of one per cell.
        const QSignalBlocker quiet(table->model());
        for (int row = first; row <= last; ++row) {
            if (table->item(row, 0))
                continue;
            const SrtEntry &entry = g_srtEntries.at(row);
            setRowCells(row, rowTexts(entry), true);
            if (m_overlapMarked && entry.overlap)
                table->item(row, kTextColumn)->setForeground(QBrush(g_colorTagRed));
        }
    }
    emit table->model()->dataChanged(table->model()->index(first, 0),
                                     table->model()->index(last, kColumnCount - 1));
    connectEdits();
}

void SrtListWidget::connectEdits()
{
    connect(ui->tableWidget, &QTableWidget::itemChanged, this, &SrtListWidget::slot_itemChanged,
            Qt::UniqueConnection);
}

void SrtListWidget::disconnectEdits()
{
    disconnect(ui->tableWidget, &QTableWidget::itemChanged, this, &SrtListWidget::slot_itemChanged);
}

bool SrtListWidget::hasEntryRow(int row) const
{
    return row >= 0 && row < ui->tableWidget->rowCount() && row < g_srtEntries.size();
}

void SrtListWidget::showTable()
{
    if (ui->tableWidget->isHidden()) {
        ui->dragwidget->hide();
        ui->tableWidget->show();
    }
}

// Builds the four cells of a row completely before they enter the table, so
// the model reports each cell once.
SubtitleLine SrtListWidget::rowTexts(const SrtEntry &entry)
{
    SubtitleLine line;
    line.begintime = timeToString(entry.start);
    line.endtime = timeToString(entry.end);
    line.text = entryText(entry.text);
    line.tagcolor = entry.tagColor();
    return line;
}

void SrtListWidget::setRowCells(int row, const SubtitleLine &text, bool withToolTip)
{
    QTableWidget *table = ui->tableWidget;
    if (!table->item(row, 0))
        m_madeRows.append(row);
    table->setItem(row, 0, new SrtCellItem(rowNumberText(row + 1), Qt::AlignCenter));
    table->setItem(row, 1, new SrtCellItem(text.begintime, Qt::AlignCenter));
    table->setItem(row, 2, new SrtCellItem(text.endtime, Qt::AlignCenter));
    auto *textItem = new SrtCellItem(text.text, Qt::AlignLeft | Qt::AlignVCenter);
    if (withToolTip)
        textItem->showTextAsToolTip();
    textItem->setTextColor(text.tagcolor);
    table->setItem(row, kTextColumn, textItem);
    if (text.text.contains(QLatin1Char('\n')))
        table->resizeRowToContents(row);
}

void SrtListWidget::tintCell(int row, int column, bool on)
{
    if (on)
        makeRowCells(row, row);
    QTableWidgetItem *item = ui->tableWidget->item(row, column);
    if (!item)
        return;
    QColor color = g_colorRowSelected;
    if (!on)
        color.setAlpha(0);
    item->setBackground(color);
}

void SrtListWidget::slot_loadSrtData()
{
    if (g_srtEntries.isEmpty())
        return;
    showTable();
    dropRows();
    addRows();
}

// Empties the table; a fill under way stops.
void SrtListWidget::dropRows()
{
    QTableWidget *table = ui->tableWidget;
    disconnectEdits();
    table->setUpdatesEnabled(false);
    table->setRowCount(0);
    table->clearContents();
    table->setUpdatesEnabled(true);
    connectEdits();
    m_madeRows.clear();
    m_overlapMarked = false;
    ++m_fillSerial;
    if (m_filling) {
        setFilling(false);
        QMetaObject::invokeMethod(this, &SrtListWidget::runWaitingEdits, Qt::QueuedConnection);
    }
}

// Adds the next rows of the list; while rows are missing the table rests
// and the rest follow in a later turn of the event loop.
void SrtListWidget::addRows()
{
    QTableWidget *table = ui->tableWidget;
    const int count = g_srtEntries.size();
    disconnectEdits();
    table->setUpdatesEnabled(false);
    table->setRowCount(nextRowCount(table->rowCount(), count));
    showRowsInView();
    table->setUpdatesEnabled(true);
    connectEdits();
    if (table->rowCount() < count) {
        setFilling(true);
        nextFillTurn(&SrtListWidget::addRows);
    } else if (m_filling) {
        nextFillTurn(&SrtListWidget::endFill);
    }
}

// The steps of a long fill each take a turn of the event loop of their own,
// so that input is taken between them.
void SrtListWidget::nextFillTurn(void (SrtListWidget::*step)())
{
    QTimer::singleShot(0, this, [this, step, serial = m_fillSerial] {
        if (serial == m_fillSerial && m_filling)
            (this->*step)();
    });
}

// All rows of a long list are in: the overlaps are found, then the heap
// is tidied and the waiting edits run, a turn later.
void SrtListWidget::endFill()
{
    checkOverlap(g_overlapPairs);
    nextFillTurn(&SrtListWidget::trimAfterFill);
}

void SrtListWidget::trimAfterFill()
{
    // The table's arrays grew a turn at a time: the blocks they left
    // behind go back to the system.
    malloc_trim(0);
    setFilling(false);
    runWaitingEdits();
}

void SrtListWidget::setFilling(bool filling)
{
    if (filling == m_filling)
        return;
    m_filling = filling;
    showResting();
}

void SrtListWidget::showReplacedList()
{
    // Another document came while a file was read: the file is not opened.
    if (m_reading && subtitleDocument().replacements() != m_replacementsAtRead) {
        ++m_openSerial;
        showReading(false);
        QMetaObject::invokeMethod(this, &SrtListWidget::runWaitingEdits, Qt::QueuedConnection);
    }
    m_highlightRow = -1;
    m_clickedRow = -1;
    m_menuRow = -1;
    m_overlapCursor = -1;
    m_popWidget->hide();
    QTableWidget *table = ui->tableWidget;
    // The same document with as many rows (overlaps resolved, times
    // shifted): the made cells are refreshed instead of a new fill.
    const quint64 replacements = subtitleDocument().replacements();
    if (replacements == m_shownReplacements && !table->isHidden() && table->rowCount() == g_srtEntries.size()) {
        refreshMadeRows();
    } else if (g_srtEntries.isEmpty()) {
        dropRows();
    } else {
        slot_loadSrtData();
    }
    m_shownReplacements = replacements;
    if (m_filling) {
        // A long list is scanned once all its rows are in (see endFill);
        // the pairs of the lines it replaced mean nothing for it.
        g_overlapPairs.clear();
        ui->label_ConflitNum->clear();
        return;
    }
    checkOverlap(g_overlapPairs);
    // With fewer than two lines the scan leaves the count alone.
    ui->label_ConflitNum->setText(QString::number(g_overlapPairs.size()));
}

// New cells for the rows that have them, from the lines as they are now;
// the other rows get theirs from the lines when they come near the view.
void SrtListWidget::refreshMadeRows()
{
    m_overlapMarked = false;
    disconnectEdits();
    for (int row : qAsConst(m_madeRows))
        setRowCells(row, rowTexts(g_srtEntries.at(row)), true);
    connectEdits();
}

void SrtListWidget::showDropZone()
{
    ui->tableWidget->hide();
    ui->dragwidget->show();
}

void SrtListWidget::slot_noticeUpdateSrtlistWidgetItem(int i)
{
    if (!hasEntryRow(i))
        return;
    disconnectEdits();
    const SubtitleLine text = rowTexts(g_srtEntries.at(i));
    setRowCells(i, text, false);
    if (i == m_highlightRow)
        tintCell(i, kTextColumn, true);
    connectEdits();
    checkOverlap(g_overlapPairs);
}

void SrtListWidget::slot_itemChanged(QTableWidgetItem *item)
{
    if (!isMediaOpened() || !item)
        return;
    const int row = item->row();
    if (!hasEntryRow(row))
        return;
    QTableWidget *table = ui->tableWidget;
    // A cell without an item still shows its entry's value.
    const SubtitleLine shown = rowTexts(g_srtEntries.at(row));
    const QString entryCells[kColumnCount] = {rowNumberText(row + 1), shown.begintime, shown.endtime, shown.text};
    QString cells[kColumnCount];
    for (int column = 0; column < kColumnCount; ++column) {
        const QTableWidgetItem *cell = table->item(row, column);
        cells[column] = cell ? cell->text().trimmed() : entryCells[column];
    }
    SrtEntry entry = g_srtEntries.at(row);
    entry.index = cells[0].toInt();
    entry.start = stringToTime(cells[1]);
    entry.end = stringToTime(cells[2]);
    entry.text = toLocalText(cells[3]);
    subtitleDocument().edit([row, &entry](SrtEntryList &lines) {
        lines[row] = entry;
        return true;
    });
    checkOverlap(g_overlapPairs);
    emit g_signalProxy->signal_noticeUpdateWaveItem(row);
}

void SrtListWidget::checkOverlap(QVector<QPair<int, int>> &pairs)
{
    bool scanned = false;
    // The overlap marks are no edit of the lines.
    subtitleDocument().edit([&](SrtEntryList &lines) {
        scanned = ::checkOverlap(lines, pairs);
        return false;
    });
    if (!scanned)
        return;
    ui->label_ConflitNum->setText(QString::number(pairs.size()));
    m_overlapMarked = true;
    QTableWidget *table = ui->tableWidget;
    // A colour mark is no edit: it must not run the edit path. Rows made
    // later get their mark as they are made.
    disconnectEdits();
    for (int row : qAsConst(m_madeRows)) {
        QTableWidgetItem *item = table->item(row, kTextColumn);
        if (item && row < g_srtEntries.size() && g_srtEntries.at(row).overlap)
            item->setForeground(QBrush(g_colorTagRed));
    }
    connectEdits();
}

void SrtListWidget::resolveOverlap(int a, int b, int rule)
{
    subtitleDocument().edit([=](SrtEntryList &lines) { return resolveOverlapPair(lines, a, b, rule); });
}

void SrtListWidget::processOverlap(int rule)
{
    assertGuiThread();
    // Every view rebuilds from the resolved lines.
    subtitleDocument().edit(
        [rule](SrtEntryList &lines) {
            resolveOverlapPairs(lines, g_overlapPairs, rule);
            return true;
        },
        SubtitleDocument::Views::Rebuild);
    g_overlapPairs.clear();
    ui->label_ConflitNum->setText(QStringLiteral("0"));
    m_overlapCursor = -1;
}

void SrtListWidget::shiftTimes(int startDelta, int endDelta)
{
    subtitleDocument().edit([=](SrtEntryList &lines) {
        shiftBoundaries(lines, -qint64(startDelta), endDelta);
        return true;
    });
}

void SrtListWidget::slot_NoticeProcessOverlay(int iType)
{
    runWhenRead([this, iType] { processOverlap(iType); });
}

void SrtListWidget::slot_NoticeMarginTimeAdjustment(int iStart, int iEndTime, int iType)
{
    runWhenRead([=] { adjustMargins(iStart, iEndTime, iType); });
}

void SrtListWidget::adjustMargins(int iStart, int iEndTime, int iType)
{
    if (g_srtEntries.size() < 2)
        return;
    // The amounts come from the hub as any int; the negation must not overflow.
    shiftTimes(iStart == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -iStart, iEndTime);
    checkOverlap(g_overlapPairs);
    processOverlap(iType);
}

void SrtListWidget::slot_clickProcessButton()
{
    emit g_signalProxy->signal_NoticeShowProcessOverlayWidget();
}

void SrtListWidget::selectOverlapRow(int row)
{
    m_overlapCursor = row;
    if (!hasEntryRow(row))
        return;
    ui->tableWidget->setCurrentCell(row, kTextColumn);
    slot_tablewidgetcellClicked(row, kTextColumn);
}

// The arrows follow the entries' overlap marks, wrapping at either end.
void SrtListWidget::slot_clickPrevButton()
{
    const int count = g_srtEntries.size();
    if (count == 0) {
        m_overlapCursor = -1;
        return;
    }
    int from = 0;
    if (m_overlapCursor >= 0)
        from = m_overlapCursor == 0 ? count - 1 : qMin(m_overlapCursor - 1, count - 1);
    int found = -1;
    for (int row = from; row >= 0 && found < 0; --row) {
        if (g_srtEntries.at(row).overlap)
            found = row;
    }
    for (int row = count - 1; row >= 0 && found < 0; --row) {
        if (g_srtEntries.at(row).overlap)
            found = row;
    }
    selectOverlapRow(found);
}

void SrtListWidget::slot_clickNextButton()
{
    const int count = g_srtEntries.size();
    int from = 0;
    if (m_overlapCursor >= 0 && m_overlapCursor < count - 1)
        from = m_overlapCursor + 1;
    int found = -1;
    for (int row = from; row < count && found < 0; ++row) {
        if (g_srtEntries.at(row).overlap)
            found = row;
    }
    for (int row = 0; row < count && found < 0; ++row) {
        if (g_srtEntries.at(row).overlap)
            found = row;
    }
    selectOverlapRow(found);
}

// A recoloured cell resets its open editor to the cell's text: the typed
// text must be in the cell before any row is recoloured.
void SrtListWidget::commitOpenEditor()
{
    QTableWidget *table = ui->tableWidget;
    const QModelIndex index = table->currentIndex();
    if (QWidget *editor = table->indexWidget(index))
        table->itemDelegate()->setModelData(editor, table->model(), index);
}

void SrtListWidget::clearRowHighlight()
{
    if (m_highlightRow == -1 && m_menuRow == -1)
        return;
    commitOpenEditor();
    disconnectEdits();
    if (m_highlightRow >= 0 && m_highlightRow < ui->tableWidget->rowCount()) {
        for (int column = 0; column < kColumnCount; ++column)
            tintCell(m_highlightRow, column, false);
    }
    if (hasEntryRow(m_menuRow)) {
        for (int column = 0; column < kColumnCount; ++column)
            tintCell(m_menuRow, column, false);
    }
    connectEdits();
}

void SrtListWidget::slot_tablewidgetcellClicked(int row, int)
{
    if (!hasEntryRow(row))
        return;
    clearRowHighlight();
    QTableWidget *table = ui->tableWidget;
    disconnectEdits();
    if (QTableWidgetItem *item = table->item(row, kTextColumn))
        item->setSelected(false);
    for (int column = 0; column < kColumnCount; ++column)
        tintCell(row, column, true);
    connectEdits();
    m_highlightRow = row;
    if (!isMediaOpened())
        return;
    m_clickedRow = row;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), false, 1);
    QApplication::sendEvent(table, &escape);
    const double seconds = timeToSeconds(g_srtEntries.at(m_highlightRow).start);
    if (isPlayPaused())
        setPlayMode(PlayMode::RowSeek);
    emit g_signalProxy->signal_SpinposChanged(seconds);
}

void SrtListWidget::slot_cellDoubleClicked(int row, int)
{
    if (row == m_clickedRow && hasEntryRow(row) && isMediaOpened() && !isPlayPaused())
        emit g_signalProxy->signal_noticeSpaceButton();
}

void SrtListWidget::slot_noticePlayState(int iTag, double, double, double)
{
    if (iTag < 0 || !isMediaOpened() || iTag == m_highlightRow || !hasEntryRow(iTag))
        return;
    // The edit path stays connected while the typed text is committed, so
    // it reaches the list; the editor of the row reached is kept open.
    commitOpenEditor();
    clearRowHighlight();
    QTableWidget *table = ui->tableWidget;
    table->setCurrentCell(iTag, kTextColumn);
    disconnectEdits();
    if (QTableWidgetItem *item = table->item(iTag, kTextColumn))
        item->setSelected(false);
    tintCell(iTag, kTextColumn, true);
    connectEdits();
    m_highlightRow = iTag;
}

// The window takes input while the file is read. A newer open, or any other
// document put in place meanwhile, wins over this one.
void SrtListWidget::slot_SelectTxtfile(QString strFile)
{
    if (!isDocumentFile(strFile)) {
        userDialogs().notice(QStringLiteral("文本格式不支持！"));
        return;
    }
    const int serial = ++m_openSerial;
    m_replacementsAtRead = subtitleDocument().replacements();
    showReading(true);
    const QPointer<SrtListWidget> alive(this);
    OpenedText opened = readTextFileTakingInput(strFile);
    if (!alive || serial != m_openSerial)
        return;
    showReading(false);
    if (subtitleDocument().replacements() == m_replacementsAtRead)
        subtitleDocument().open(std::move(opened), SubtitleDocument::OpenedFor::Editing);
    runWaitingEdits();
}

// The table and its tools rest while a file is read; the header says so.
void SrtListWidget::showReading(bool reading)
{
    m_reading = reading;
    if (reading) {
        commitOpenEditor();
        m_popWidget->hide();
        m_splitWidget->hide();
    }
    showResting();
    emit g_signalProxy->signal_subtitleFileReading(reading);
}

// While a file is read or the rows of a long list are still added, the
// table and its tools rest; the header says the file is still coming.
void SrtListWidget::showResting()
{
    const bool resting = m_reading || m_filling;
    ui->label->setText(resting ? QStringLiteral("正在读取字幕文件…") : QStringLiteral("字幕列表"));
    ui->tableWidget->setEnabled(!resting);
    for (QToolButton *button : {ui->toolButton_Prev, ui->toolButton_Next, ui->toolButton_Process})
        button->setEnabled(!resting);
}

// Edits asked for while a file was read are made on the document shown
// after it, once all its rows are in.
void SrtListWidget::runWhenRead(const std::function<void()> &edit)
{
    if (m_reading || m_filling)
        m_waitingEdits.append(edit);
    else
        edit();
}

void SrtListWidget::runWaitingEdits()
{
    if (m_reading || m_filling)
        return;
    const QVector<std::function<void()>> edits = std::move(m_waitingEdits);
    m_waitingEdits.clear();
    for (const std::function<void()> &edit : edits)
        edit();
}

void SrtListWidget::slot_noticeUpdate()
{
    subtitleDocument().announceRowsChanged();
}

void SrtListWidget::slot_timerout()
{
}

void SrtListWidget::slot_rightMenu(QPoint p)
{
    QTableWidget *table = ui->tableWidget;
    const QTableWidgetItem *item = table->itemAt(p);
    if (!item || !hasEntryRow(item->row()))
        return;
    const QPoint global = QCursor::pos();
    clearRowHighlight();
    const int row = item->row();
    const int column = item->column();
    m_menuRow = row;
    disconnectEdits();
    if (QTableWidgetItem *text = table->item(row, kTextColumn))
        text->setSelected(false);
    for (int c = 0; c < kColumnCount; ++c)
        tintCell(row, c, true);
    connectEdits();
    if (column != kTextColumn)
        return;
    m_popWidget->setRow(row);
    m_popWidget->move(global);
    m_popWidget->show();
}

void SrtListWidget::slot_noticeColorTag(int iRow, QColor color)
{
    if (!hasEntryRow(iRow))
        return;
    subtitleDocument().edit([=](SrtEntryList &lines) {
        return lines.at(iRow).tagColor() != color && setEntryColor(lines, iRow, color);
    });
    // Runs the edit path of the row, as any change of its cells does.
    if (QTableWidgetItem *item = ui->tableWidget->item(iRow, kTextColumn))
        item->setForeground(QBrush(color));
}

void SrtListWidget::slot_noticeCommand(int iRow, QString str)
{
    if (!hasEntryRow(iRow))
        return;
    if (str == QLatin1String("split")) {
        m_splitWidget->setEntry(iRow);
        placeOverWindowOf(m_splitWidget, this);
        m_splitWidget->show();
        return;
    }
    subtitleDocument().edit(
        [iRow, &str](SrtEntryList &lines) {
            if (str == QLatin1String("mergeprev"))
                return mergeWithNext(lines, iRow - 1);
            if (str == QLatin1String("mergenext"))
                return mergeWithNext(lines, iRow);
            if (str == QLatin1String("delete"))
                return removeEntry(lines, iRow);
            if (str == QLatin1String("insertlinebefore"))
                return insertEntryBefore(lines, iRow);
            if (str == QLatin1String("insertlineafter"))
                return insertEntryAfter(lines, iRow);
            return false;
        },
        SubtitleDocument::Views::Rebuild);
}
