/*
 * Previews and carries out the cut of one line. setEntry() takes the row and its text, slider
 * moves recut the text into two labels, and the split button passes those halves, with a time from
 * the same slider value, to the document's edit. The row is kept as an index, so it is checked
 * again on the click.
 */
#include "splittimewidget.h"
#include "ui_splittimewidget.h"

#include "dialogplacement.h"
#include "localcodec.h"
#include "rowcommands.h"
#include "appstate.h"
#include "srtentry.h"
#include "subtitledocument.h"

#include <QDebug>

SplitTimeWidget::SplitTimeWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SplitTimeWidget)
{
    ui->setupUi(this);
    // Line texts come from files: shown as they are, never as rich text.
    for (QLabel *label : {ui->label_Orgin, ui->label_Prewhalf, ui->label_Nexthalf}) {
        label->setTextFormat(Qt::PlainText);
        label->clear();
    }
    setWindowFlags(Qt::Popup | Qt::Tool);
    setWindowModality(Qt::ApplicationModal);
    clickOnEnter(this, ui->pushButton_Split);
    connect(ui->pushButton_Split, &QToolButton::clicked, this, &SplitTimeWidget::slot_clickSplitButton);
    connect(ui->pushButton_Cancel, &QToolButton::clicked, this, &SplitTimeWidget::slot_clickCancelButton);
    connect(ui->horizontalSlider, &QSlider::valueChanged, this, &SplitTimeWidget::slot_SlidervalueChanged);
}

SplitTimeWidget::~SplitTimeWidget()
{
    delete ui;
}

void SplitTimeWidget::setEntry(int row)
{
    m_row = row;
    QByteArray local;
    if (row >= 0 && row < g_srtEntries.size())
        local = g_srtEntries.at(row).text;
    setText(fromLocalText(local));
    // The slider emits nothing if it already stands at 50, so the halves are filled here first.
    showParts(50);
    ui->horizontalSlider->setValue(50);
}

void SplitTimeWidget::setText(const QString &text)
{
    // The labels of the halves keep their old text until showParts() runs.
    m_text = text;
    ui->label_Orgin->setText(text);
}

void SplitTimeWidget::showParts(int value)
{
    // k counts UTF-16 units: in a letter plus an emoji, size 3, a k of 2 becomes 3 and leaves the
    // second half empty.
    int k = splitTextPosition(m_text.size(), value);
    // An emoji or other supplementary character stays whole.
    if (k > 0 && k < m_text.size() && m_text.at(k - 1).isHighSurrogate() && m_text.at(k).isLowSurrogate())
        ++k;
    ui->label_Prewhalf->setText(m_text.left(k));
    ui->label_Nexthalf->setText(m_text.mid(k));
}

void SplitTimeWidget::slot_SlidervalueChanged(int value)
{
    qDebug() << "value:\t" << value;
    showParts(value);
}

void SplitTimeWidget::slot_clickSplitButton()
{
    const int value = ui->horizontalSlider->value();
    if (value == 0 || m_row < 0 || m_row >= g_srtEntries.size()) {
        hide();
        return;
    }
    const int row = m_row;
    // Computed before the edit, while the entry still has its whole span.
    const SrtTime at = splitTime(g_srtEntries.at(row), value);
    const QByteArray first = toLocalText(ui->label_Prewhalf->text());
    const QByteArray second = toLocalText(ui->label_Nexthalf->text());
    const bool split = subtitleDocument().edit(
        [&](SrtEntryList &lines) { return splitEntryAt(lines, row, at, first, second); });
    if (split)
        emit signal_noticeUpdate();
    hide();
}

void SplitTimeWidget::slot_clickCancelButton()
{
    hide();
}
