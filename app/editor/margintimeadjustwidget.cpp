/*
 * Shows the two slider values as a direction word and an amount while they move, and on confirm
 * sends both, with the chosen rule, through g_signalProxy. Cancel closes the dialog without
 * sending anything.
 */
#include "margintimeadjustwidget.h"
#include "ui_margintimeadjustwidget.h"

#include "dialogplacement.h"
#include "signalproxy.h"

#include <cstdlib>

MarginTimeAdjustWidget::MarginTimeAdjustWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MarginTimeAdjustWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::Tool);
    setWindowModality(Qt::ApplicationModal);
    clickOnEnter(this, ui->pushButton_Confirm);
    connect(ui->pushButton_Cancel, &QToolButton::clicked, this, &MarginTimeAdjustWidget::slot_clickCancelButton);
    connect(ui->pushButton_Confirm, &QToolButton::clicked, this, &MarginTimeAdjustWidget::slot_clickConfirmButton);
    // valueChanged fires only on a change, so the labels keep the form's text until a slider
    // moves.
    connect(ui->horizontalSlider_StartTime, &QSlider::valueChanged, this,
            &MarginTimeAdjustWidget::slot_StarttimeSliderValueChanged);
    connect(ui->horizontalSlider_EndTime, &QSlider::valueChanged, this,
            &MarginTimeAdjustWidget::slot_EndtimeSliderValueChanged);
}

MarginTimeAdjustWidget::~MarginTimeAdjustWidget()
{
    delete ui;
}

QString MarginTimeAdjustWidget::amountText(int milliseconds)
{
    if (milliseconds == 0)
        return QStringLiteral("   0ms");
    // The last six characters are kept: 5 gives "   5ms", -250 gives " 250ms" and 1000 gives
    // "1000ms". Five digits would lose the first one. The sign is dropped because the direction
    // label carries it, and qint64 keeps the absolute value of the lowest int from overflowing.
    return QStringLiteral("   %1ms").arg(std::abs(qint64(milliseconds))).right(6);
}

void MarginTimeAdjustWidget::showValue(QLabel *direction, QLabel *amount, int value, const QString &later,
                                       const QString &earlier)
{
    // Zero has no direction, so blanks replace the earlier word.
    direction->setText(value > 0 ? later : value < 0 ? earlier : QStringLiteral("  "));
    amount->setText(amountText(value));
}

void MarginTimeAdjustWidget::slot_StarttimeSliderValueChanged(int i)
{
    showValue(ui->label_state1, ui->label_tip1, i, QStringLiteral("延后"), QStringLiteral("提前"));
}

void MarginTimeAdjustWidget::slot_EndtimeSliderValueChanged(int i)
{
    showValue(ui->label_state2, ui->label_tip2, i, QStringLiteral("延长"), QStringLiteral("缩短"));
}

void MarginTimeAdjustWidget::slot_clickCancelButton()
{
    close();
}

void MarginTimeAdjustWidget::slot_clickConfirmButton()
{
    const int start = ui->horizontalSlider_StartTime->value();
    const int end = ui->horizontalSlider_EndTime->value();
    const int rule = ui->comboBox_Type->currentIndex();
    // The index is -1 when no rule is selected; then nothing is sent, but the dialog still closes.
    if (rule >= 0)
        emit g_signalProxy->signal_NoticeMarginTimeAdjustment(start, end, rule);
    close();
}
