/*
 * Turns a tab click into a hub signal and restyles the buttons only when that signal comes back. A
 * page change requested elsewhere through the hub therefore moves the highlight in the same way.
 */
#include "statuswidget.h"
#include "ui_statuswidget.h"

#include "signalproxy.h"
#include "widgetfill.h"

#include <QDebug>

namespace {
// Indexed by tab number minus one; the words are part of the image file names.
const char *const tabImageNames[] = {"one", "two", "three", "four"};
} // namespace

StatusWidget::StatusWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::StatusWidget)
{
    ui->setupUi(this);
    for (int n = PageStart; n <= PageTasks; ++n) {
        // Tab 1 starts highlighted. The button is used unchecked, so PageStart to PageTasks must
        // stay within 1 to 4.
        tabButton(n)->setStyleSheet(tabStyle(n, n == 1));
        connect(tabButton(n), &QToolButton::clicked, this, &StatusWidget::slot_clickTabBtn);
    }
    connect(g_signalProxy, &SignalProxy::signal_clickTab, this, &StatusWidget::slot_clickTab);
}

StatusWidget::~StatusWidget()
{
    delete ui;
}

QToolButton *StatusWidget::tabButton(int number) const
{
    switch (number) {
    case 1: return ui->toolButton_Tab1;
    case 2: return ui->toolButton_Tab2;
    case 3: return ui->toolButton_Tab3;
    case 4: return ui->toolButton_Tab4;
    default: return nullptr;
    }
}

QString StatusWidget::tabStyle(int number, bool selected)
{
    // Tab 2 selected gives ":/image/bottom/two_hover.png". Any number outside 1 to 4 would read
    // past the name table.
    return QStringLiteral("border-image: url(:/image/bottom/%1_%2.png)")
        .arg(QLatin1String(tabImageNames[number - 1]),
             selected ? QLatin1String("hover") : QLatin1String("normal"));
}

void StatusWidget::slot_clickTabBtn()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button)
        return;
    // "toolButton_Tab2" becomes "TOOLBUTTON_TAB2", which contains "TAB2" and so selects page 2.
    const QString name = button->objectName().toUpper().trimmed();
    qDebug() << name;
    for (int n = PageStart; n <= PageTasks; ++n) {
        if (name.contains(QStringLiteral("TAB%1").arg(n))) {
            emit g_signalProxy->signal_clickTab(n, 0);
            return;
        }
    }
}

void StatusWidget::slot_clickTab(int i, int)
{
    // Other page numbers leave the highlight as it is.
    if (i < 1 || i > 4)
        return;
    for (int n = PageStart; n <= PageTasks; ++n)
        tabButton(n)->setStyleSheet(tabStyle(n, n == i));
}

void StatusWidget::paintEvent(QPaintEvent *event)
{
    fillWidget(this, QColor(51, 51, 51));
    QWidget::paintEvent(event);
}
