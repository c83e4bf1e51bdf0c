/*
 * Runs a frameless dialog that paints its own frame and title band and moves itself when dragged
 * by that band. Button texts live in labels laid over the buttons. Every answer ends in finish,
 * which records whether the question was dismissed and then closes the dialog with its result.
 * Since Cancel, No and close share one result code, callers that must tell them apart read
 * wasDismissed afterwards.
 */
#include "msgbox.h"
#include "ui_msgbox.h"

#include "shapemask.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

MsgBox::MsgBox(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
    , ui(new Ui::MsgBox)
{
    ui->setupUi(this);
    // The captions copy the button sizes, so this has to follow setupUi.
    m_okCaption = makeCaption(ui->pushButton_Ok);
    m_noCaption = makeCaption(ui->pushButton_No);
    m_cancelCaption = makeCaption(ui->pushButton_Cancel);
    // A two-way question is the default; setNoButtonHidden(false) brings in the third answer.
    ui->pushButton_No->hide();
    setAttribute(Qt::WA_TranslucentBackground);

    connect(ui->pushButton_Ok, &QPushButton::clicked, this, &MsgBox::slot_clickOkButton);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, &MsgBox::slot_clickCacelButton);
    connect(ui->pushButton_No, &QPushButton::clicked, this, &MsgBox::slot_clickNoButton);
    connect(ui->toolButton_Close, &QToolButton::clicked, this, &MsgBox::slot_clickCloseButton);
}

MsgBox::~MsgBox()
{
    delete ui;
}

// The caption is a child of the button, which therefore owns it, moves it and hides it along with
// itself. It is 3 pixels shorter than the button, which lifts the centred text slightly.
QLabel *MsgBox::makeCaption(QPushButton *button)
{
    auto *caption = new QLabel(button);
    caption->setGeometry(0, 0, button->width(), button->height() - 3);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral(
        "QLabel{font-size: 14px; font-family: Microsoft YaHei; color: rgb(255,255,255);}"));
    // Clicks go to the button underneath.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    return caption;
}

// Resizing the button alone would leave the caption at its old size and the text off centre, so
// both change together.
void MsgBox::fitButton(QPushButton *button, QLabel *caption, QSize size)
{
    button->setFixedSize(size);
    caption->setGeometry(0, 0, size.width(), size.height() - 3);
}

void MsgBox::setTitle(const QString &text)
{
    ui->label_title->setText(text);
}

void MsgBox::setTipText(const QString &text)
{
    ui->label_tip->setText(text);
}

void MsgBox::setTipTextSelectable()
{
    ui->label_tip->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void MsgBox::setAddress(const QString &text)
{
    // The field is built on the first call; later calls only replace its text, so the layout never
    // gets a second row.
    if (!m_address) {
        m_address = new QLineEdit(this);
        m_address->setObjectName(QStringLiteral("lineEdit_address"));
        m_address->setReadOnly(true);
        m_address->setFixedHeight(28);
        m_address->setStyleSheet(QStringLiteral(
            "QLineEdit{color: rgb(0,0,0); font-size: 14px; font-family: \"微软雅黑\"; background: rgb(244,244,244);"
            " border: 1px solid rgb(200,200,200); padding: 0 4px;}"));
        auto *row = new QHBoxLayout;
        row->setContentsMargins(30, 6, 30, 10);
        row->addWidget(m_address);
        // Under the text, above the buttons.
        ui->verticalLayout->insertLayout(2, row);
    }
    // The selection below starts at the end and runs backwards: for 10 characters it goes from 10
    // to 0, which leaves the cursor at the start.
    m_address->setText(text);
    m_address->setToolTip(text);
    // All selected, its start in view.
    m_address->setSelection(text.size(), -text.size());
    m_address->setFocus();
}

// Goes to the caption; a text set on the button itself would be drawn beneath it.
void MsgBox::setOkButtonText(const QString &text)
{
    m_okCaption->setText(text);
}

void MsgBox::setCancelButtonText(const QString &text)
{
    m_cancelCaption->setText(text);
}

void MsgBox::setNoButtonText(const QString &text)
{
    m_noCaption->setText(text);
}

void MsgBox::setCancelButtonHidden(bool hidden)
{
    ui->pushButton_Cancel->setHidden(hidden);
}

void MsgBox::setNoButtonHidden(bool hidden)
{
    ui->pushButton_No->setHidden(hidden);
}

void MsgBox::setOkButtonSize(QSize size)
{
    fitButton(ui->pushButton_Ok, m_okCaption, size);
}

void MsgBox::setCancelButtonSize(QSize size)
{
    fitButton(ui->pushButton_Cancel, m_cancelCaption, size);
}

void MsgBox::setNoButtonSize(QSize size)
{
    fitButton(ui->pushButton_No, m_noCaption, size);
}

void MsgBox::setOkButtonDefault()
{
    ui->pushButton_Ok->setDefault(true);
}

bool MsgBox::wasDismissed() const
{
    return m_dismissed;
}

void MsgBox::finish(int result, bool dismiss)
{
    // Stored before done(), which emits the finished and rejected signals, so their receivers
    // already read the right flag.
    m_dismissed = dismiss;
    done(result);
}

// QDialog also calls this when a visible dialog is closed by the window system, so that counts as
// dismissed too.
void MsgBox::reject()
{
    // Escape must never read as the Cancel answer: in the save-before-close
    // question Cancel means "don't save" and would drop the user's work.
    finish(QDialog::Rejected, true);
}

void MsgBox::slot_clickOkButton()
{
    finish(QDialog::Accepted, false);
}

// The only rejection that leaves the dismissed flag false.
void MsgBox::slot_clickCacelButton()
{
    finish(QDialog::Rejected, false);
}

void MsgBox::slot_clickCloseButton()
{
    finish(QDialog::Rejected, true);
}

void MsgBox::slot_clickNoButton()
{
    finish(QDialog::Rejected, true);
}

void MsgBox::mousePressEvent(QMouseEvent *event)
{
    // The limit matches the 30 pixel band drawn in paintEvent.
    if (event->button() == Qt::LeftButton && event->pos().y() < 30)
        m_dragging = true;
    // Window at (100,100) pressed at (150,110) gives offset (50,10); with the pointer at (200,130)
    // the window moves to (150,120).
    m_dragOffset = event->globalPos() - pos();
}

void MsgBox::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void MsgBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPos() - m_dragOffset);
}

void MsgBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 120), 2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRect(0, 0, width(), height()), 3, 3);
    // The band comes after the white box, so it covers the box's top part and outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(27, 48, 67));
    painter.drawRect(0, 0, width(), 30);
}

void MsgBox::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    applyRoundedMask(this, 3);
}
