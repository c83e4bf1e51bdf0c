/*
 * Lights the label by swapping style sheets on pointer events and, on release, sends the speed
 * read from its object name, so renaming a label in the form changes its speed.
 */
#include "speedlabel.h"

#include "signalproxy.h"

namespace {
const char kWhiteStyle[] = "QLabel{color: rgb(255, 255, 255);font-family: 'Microsoft YaHei'; font-size: 12pt;}";
const char kLitStyle[] = "QLabel{color: rgb(71, 179, 249);font-family: 'Microsoft YaHei'; font-size: 12pt;}";
} // namespace

SpeedLabel::SpeedLabel(QWidget *parent)
    : QLabel(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QLatin1String(kWhiteStyle));
}

double SpeedLabel::speedForName(const QString &objectName)
{
    // Only the last character counts: "label_3" gives 3, and 2.0 - 2 * 0.25 = 1.5.
    const int n = objectName.trimmed().right(1).toInt();
    return 2.0 - (n - 1) * 0.25;
}

void SpeedLabel::mousePressEvent(QMouseEvent *)
{
    setStyleSheet(QLatin1String(kLitStyle));
}

void SpeedLabel::mouseReleaseEvent(QMouseEvent *)
{
    // White is restored before the parent is hidden, so the label is not still lit when the pop-up
    // opens again.
    setStyleSheet(QLatin1String(kWhiteStyle));
    emit g_signalProxy->signal_SpeedSelect(speedForName(objectName()));
    if (parentWidget())
        parentWidget()->hide();
}

void SpeedLabel::enterEvent(QEvent *)
{
    setStyleSheet(QLatin1String(kLitStyle));
}

void SpeedLabel::leaveEvent(QEvent *)
{
    setStyleSheet(QLatin1String(kWhiteStyle));
}
