/*
 * Shows one text in a modal window with an OK button. The caller sets the text and then shows the
 * window; OK closes it, which also deletes it, so no pointer to it may be used afterwards.
 */
#include "exchangetipwidget.h"
#include "ui_exchangetipwidget.h"

#include "dialogplacement.h"

ExchangeTipWidget::ExchangeTipWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ExchangeTipWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool);
    setWindowModality(Qt::ApplicationModal);
    clickOnEnter(this, ui->pushButton_Ok);
    // Needs an instance made with new, as closing deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The text comes from a web server: never interpret it as markup.
    ui->label_Tip->setTextFormat(Qt::PlainText);
    ui->label_Tip->setWordWrap(true);
    connect(ui->pushButton_Ok, &QPushButton::clicked, this, &ExchangeTipWidget::slot_clickOkButton);
}

ExchangeTipWidget::~ExchangeTipWidget()
{
    delete ui;
}

void ExchangeTipWidget::setTipText(const QString &text)
{
    ui->label_Tip->setText(text);
}

QString ExchangeTipWidget::tipText() const
{
    return ui->label_Tip->text();
}

void ExchangeTipWidget::slot_clickOkButton()
{
    close();
}
