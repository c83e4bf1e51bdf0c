/*
 * Paints one selectable row and turns its clicks into hub signals. The row keeps no preset, only
 * the index that setIndex stored last, and its three signals carry nothing else; before setIndex
 * that index is -1.
 */
#include "presetwidget.h"
#include "ui_presetwidget.h"

#include "presetvalue.h"
#include "signalproxy.h"
#include "widgetfill.h"


PresetWidget::PresetWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PresetWidget)
    , m_color(68, 68, 68, 255)
{
    ui->setupUi(this);
    connect(ui->toolButton_Copy, SIGNAL(clicked()), this, SLOT(slot_clickCopyBtn()));
    connect(ui->toolButton_Delete, SIGNAL(clicked()), this, SLOT(slot_clickDeleteBtn()));
}

PresetWidget::~PresetWidget()
{
    delete ui;
}

void PresetWidget::setPreset(const PresetValue &preset)
{
    ui->label_Presetname->setText(preset.presetName());
    const bool user = preset.presetType() == 1;
    ui->toolButton_Delete->setVisible(user);
    // The spacer label stands in for the hidden delete button, so one of the two is shown, never
    // both.
    ui->label_Space->setVisible(!user);
}

// Only stores the colour: it appears at the next paint, and only while the row is not selected.
// setSelected, in contrast, repaints at once.
void PresetWidget::setColor(const QColor &color)
{
    m_color = color;
}

void PresetWidget::setIndex(int index)
{
    m_index = index;
}

void PresetWidget::setSelected(bool selected)
{
    m_selected = selected;
    repaint();
}

void PresetWidget::mousePressEvent(QMouseEvent *)
{
    emit g_signalProxy->signal_noticeSelectPresetValue(m_index);
}

void PresetWidget::paintEvent(QPaintEvent *event)
{
    fillWidget(this, m_selected ? QColor(55, 94, 148) : m_color);
    QWidget::paintEvent(event);
}

void PresetWidget::slot_clickCopyBtn()
{
    emit g_signalProxy->signal_noticeCopyPresetvalue(m_index);
}

void PresetWidget::slot_clickDeleteBtn()
{
    emit g_signalProxy->signal_noticeDeletePresetvalue(m_index);
}
