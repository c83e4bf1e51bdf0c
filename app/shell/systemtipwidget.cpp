/*
 * Draws a frameless popup shaped like a speech bubble and handles its three controls. The pointer
 * and bubble helpers give the same shapes to resizeEvent, which masks the window to their joint
 * outline, and to paintEvent, which fills them, so mask and picture stay in step. Ticking the box
 * writes the setting at once; both buttons close the tip.
 */
#include "systemtipwidget.h"
#include "ui_systemtipwidget.h"

#include "appstate.h"
#include "browser.h"
#include "pathmask.h"
#include "settings.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace {

QPolygonF pointer()
{
    return QPolygonF({QPointF(24, 0), QPointF(45, 15), QPointF(20, 15)});
}

QPainterPath bubble(int w, int h)
{
    QPainterPath path;
    // The body starts at y = 14 and the pointer's base lies at y = 15, so they overlap by one
    // pixel and unite without a gap.
    path.addRoundedRect(QRectF(0, 14, w, h - 14), 4, 4);
    return path;
}

} // namespace

SystemTipWidget::SystemTipWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SystemTipWidget)
{
    ui->setupUi(this);
    QPushButton *confirm = ui->pushButton_Confirm;
    auto *caption = new QLabel(confirm);
    caption->setGeometry(0, 0, confirm->width(), confirm->height() - 3);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(
        QStringLiteral("QLabel{font-size: 14px; font-family: Microsoft YaHei; color: rgb(255,255,255);}"));
    caption->setText(QStringLiteral("确定"));
    // Lets clicks pass through the caption to the button it covers.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);

    setWindowFlags(Qt::FramelessWindowHint | Qt::Popup | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);

    connect(ui->checkBox_NoTip, &QCheckBox::toggled, this, &SystemTipWidget::slot_checkboxtoggled);
    connect(ui->pushButton_Confirm, &QPushButton::clicked, this, &SystemTipWidget::slot_clickConfirmButton);
    connect(ui->toolButton_More, &QToolButton::clicked, this, &SystemTipWidget::slot_clickMoreButton);
}

SystemTipWidget::~SystemTipWidget()
{
    delete ui;
}

QUrl SystemTipWidget::helpPageUrl()
{
    return QUrl(QStringLiteral("http://%1/askQuestion").arg(g_webSiteHost), QUrl::TolerantMode);
}

void SystemTipWidget::slot_checkboxtoggled(bool b)
{
    // The setting holds the inverse of the box: ticked writes "0", unticked "1".
    setConfigValue(QStringLiteral("/BaseSet/ShowSystemTip"), b ? QStringLiteral("0") : QStringLiteral("1"));
}

void SystemTipWidget::slot_clickConfirmButton()
{
    close();
}

void SystemTipWidget::slot_clickMoreButton()
{
    openInBrowser(helpPageUrl(), parentWidget());
    close();
}

void SystemTipWidget::resizeEvent(QResizeEvent *)
{
    QPainterPath tip;
    tip.addPolygon(pointer());
    tip.closeSubpath();
    applyPathMask(this, bubble(width(), height()).united(tip));
}

void SystemTipWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(100, 100, 100));
    painter.setBrush(Qt::white);
    // The pointer goes first: the bubble, filled without an outline, then covers the grey line
    // along the pointer's base.
    painter.drawPolygon(pointer());
    painter.setPen(Qt::NoPen);
    painter.drawPath(bubble(width(), height()));
}
