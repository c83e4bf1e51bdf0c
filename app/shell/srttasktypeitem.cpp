/*
 * Shows three labels and swaps their style sheets as the pointer enters, presses or leaves. A
 * click is reported on mouse release, with no data: the receiver has to tell the cards apart by
 * their sender.
 */
#include "srttasktypeitem.h"
#include "ui_srttasktypeitem.h"

#include "widgetfill.h"

SrtTasktypeITem::SrtTasktypeITem(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SrtTasktypeITem)
{
    ui->setupUi(this);
}

SrtTasktypeITem::~SrtTasktypeITem()
{
    delete ui;
}

void SrtTasktypeITem::setTexts(const QString &first, const QString &second, const QString &third)
{
    ui->label_Firstline->setText(first);
    ui->label_Secondline->setText(second);
    ui->label_Thirdline->setText(third);
}

void SrtTasktypeITem::setHoverLook(bool hover)
{
    // Size and family are the same in both looks, so the swap changes colours only. Until the
    // first pointer event the labels keep the look the form gave them.
    const QString first = hover ? QStringLiteral("color: rgb(123, 187, 229);font-size:18px; font-family:Microsoft YaHei;")
                                : QStringLiteral("color: rgb(71, 179, 249);font-size:18px; font-family:Microsoft YaHei;");
    const QString other = hover ? QStringLiteral("color: rgb(181, 181, 181);font-size:14px; font-family:Microsoft YaHei;")
                                : QStringLiteral("color: rgb(153, 153, 153);font-size:14px; font-family:Microsoft YaHei;");
    ui->label_Firstline->setStyleSheet(first);
    ui->label_Secondline->setStyleSheet(other);
    ui->label_Thirdline->setStyleSheet(other);
}

void SrtTasktypeITem::mousePressEvent(QMouseEvent *)
{
    // Dropping the hover look is the visible sign of a press; it returns when the pointer next
    // enters.
    setHoverLook(false);
}

// The card grabs the pointer on press, so a release outside it still counts.
void SrtTasktypeITem::mouseReleaseEvent(QMouseEvent *)
{
    emit signal_ClickSrtTaskItem();
}

void SrtTasktypeITem::enterEvent(QEvent *)
{
    setHoverLook(true);
}

void SrtTasktypeITem::leaveEvent(QEvent *)
{
    setHoverLook(false);
}

void SrtTasktypeITem::paintEvent(QPaintEvent *)
{
    fillWidget(this, QColor(67, 67, 67));
}
