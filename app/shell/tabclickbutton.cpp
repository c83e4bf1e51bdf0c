/*
 * Paints a label on a flat fill and reports presses by a signal. The constructor, setText and
 * mousePressEvent all go through setSelected, which changes fill and text colour together.
 */
#include "tabclickbutton.h"
#include "ui_tabclickbutton.h"

#include "widgetfill.h"

TabClickButton::TabClickButton(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TabClickButton)
    , m_fillColor(221, 221, 221)
{
    ui->setupUi(this);
    setText(QStringLiteral("测试按钮"), false);
}

TabClickButton::~TabClickButton()
{
    delete ui;
}

void TabClickButton::setSelected(bool selected)
{
    if (selected) {
        m_fillColor = QColor(43, 120, 228);
        ui->label->setStyleSheet(QStringLiteral("font-size:14px; font-family: Microsoft YaHei; color:rgb(255,255,255);"));
    } else {
        m_fillColor = QColor(221, 221, 221);
        ui->label->setStyleSheet(QStringLiteral("font-size:14px; font-family: Microsoft YaHei; color:rgb(0,0,0);"));
    }
    update();
}

void TabClickButton::setText(const QString &text, bool selected)
{
    ui->label->setText(text);
    setSelected(selected);
}

QString TabClickButton::text() const
{
    return ui->label->text();
}

void TabClickButton::mousePressEvent(QMouseEvent *)
{
    // Selects before emitting, so directly connected slots already read the new colour. Other
    // buttons keep their state; the owner has to deselect them with setSelected(false).
    setSelected(true);
    emit signal_click();
}

void TabClickButton::paintEvent(QPaintEvent *)
{
    fillWidget(this, m_fillColor);
}
