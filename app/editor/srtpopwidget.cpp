/*
 * Turns a click in the pop-up into a signal for one row. setRow() comes first, since both click
 * slots hand out the row it stored, which is -1 until then. One slot serves the colour buttons and
 * another the command labels; they tell the clicked widget by sender() and its object name, so the
 * names in the form are part of the logic.
 */
#include "srtpopwidget.h"
#include "ui_srtpopwidget.h"

#include "rowcommands.h"
#include "sharedcolors.h"
#include "srtentry.h"
#include "popuphider.h"

#include <QTimer>

SrtPopWidget::SrtPopWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SrtPopWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Popup | Qt::Tool);
    setWindowModality(Qt::ApplicationModal);
    for (QRadioButton *button : {ui->radioButton_Gray, ui->radioButton_Red, ui->radioButton_Yellow,
                                 ui->radioButton_Green, ui->radioButton_Blue})
        connect(button, &QRadioButton::clicked, this, &SrtPopWidget::slot_clickColorButton);
    for (ClickLabel *label : {ui->label_MergePrev, ui->label_MergeNext, ui->label_SPlit,
                              ui->label_InsertLineBefore, ui->label_InsertLineAfter, ui->label_Delete})
        connect(label, &ClickLabel::signal_click, this, &SrtPopWidget::slot_clickCommandLabel);
    connect(new PopupHider(this, 1000), &PopupHider::timeout, this, &SrtPopWidget::slot_timeout);
}

SrtPopWidget::~SrtPopWidget()
{
    delete ui;
}

void SrtPopWidget::setRow(int row)
{
    m_row = row;
    QColor color;
    if (row >= 0 && row < g_srtEntries.size())
        color = g_srtEntries.at(row).tagColor();
    // Gray stands for a row outside the list and for a colour that matches none of the four tags.
    QRadioButton *button = ui->radioButton_Gray;
    if (color == g_colorTagRed)
        button = ui->radioButton_Red;
    else if (color == g_colorTagYellow)
        button = ui->radioButton_Yellow;
    else if (color == g_colorTagGreen)
        button = ui->radioButton_Green;
    else if (color == g_colorTagBlue)
        button = ui->radioButton_Blue;
    // setChecked() does not emit clicked(), so showing a row's tag sends no signal_noticeColorTag.
    button->setChecked(true);
}

void SrtPopWidget::slot_clickColorButton()
{
    const QObject *button = sender();
    const QColor color = tagColorForName(button ? button->objectName() : QString());
    emit signal_noticeColorTag(m_row, color);
    hide();
}

void SrtPopWidget::slot_clickCommandLabel()
{
    hide();
    const QObject *label = sender();
    // The last argument is the last row's index: 4 for five entries, -1 for an empty list.
    const QString word = commandForName(label ? label->objectName() : QString(), m_row,
                                        g_srtEntries.size() - 1);
    emit signal_noticeCommand(m_row, word);
}

void SrtPopWidget::slot_timeout()
{
    hide();
}

