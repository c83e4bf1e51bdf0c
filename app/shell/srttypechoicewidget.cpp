/*
 * Fills three cards with their texts and turns a click on one into a page change. All cards share
 * one slot, which tells them apart by object name. The first two answer through this widget's own
 * signal, the third goes straight to the tasks tab through the hub.
 */
#include "srttypechoicewidget.h"
#include "ui_srttypechoicewidget.h"

#include "signalproxy.h"

SrtTypechoiceWidget::SrtTypechoiceWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SrtTypechoiceWidget)
{
    ui->setupUi(this);
    initCards();
}

SrtTypechoiceWidget::~SrtTypechoiceWidget()
{
    delete ui;
}

void SrtTypechoiceWidget::initCards()
{
    const QString proofread = QStringLiteral("校对后即可输出");
    ui->widget_Type1->setTexts(QStringLiteral("我有视频+字幕稿"), QStringLiteral("云端根据语音自动对齐文本"), proofread);
    ui->widget_Type2->setTexts(QStringLiteral("我只有视频"), QStringLiteral("云端根据语音识别为文本并自动切轴对齐"),
                               proofread);
    ui->widget_Type3->setTexts(QStringLiteral("创建批量任务"), QStringLiteral("支持自动对齐和语音识别"),
                               QStringLiteral("适合多任务批量处理"));
    for (SrtTasktypeITem *card : {ui->widget_Type1, ui->widget_Type2, ui->widget_Type3})
        connect(card, &SrtTasktypeITem::signal_ClickSrtTaskItem, this, &SrtTypechoiceWidget::slot_ClickSrtTaskItem);
}

void SrtTypechoiceWidget::slot_ClickSrtTaskItem()
{
    // sender() is null when the slot is called directly rather than by a signal.
    const QObject *card = sender();
    if (!card)
        return;
    // These names come from the form: renaming a card there without changing them here makes its
    // click do nothing.
    const QString name = card->objectName();
    if (name == QLatin1String("widget_Type1"))
        emit signal_SwitchSrtPage(1);
    else if (name == QLatin1String("widget_Type2"))
        emit signal_SwitchSrtPage(2);
    else if (name == QLatin1String("widget_Type3"))
        emit g_signalProxy->signal_clickTab(PageTasks, 0);
}
