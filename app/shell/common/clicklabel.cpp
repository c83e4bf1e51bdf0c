#include "clicklabel.h"

namespace {
const char pressStyle[] = "QLabel{background-color:rgb(71, 180, 249);color: rgb(120, 120, 120);"
                          "font-family: 'Microsoft YaHei'; font-size: 10pt;}";
const char releaseStyle[] = "QLabel{background-color:rgb(220,220,220);color: rgb(120, 120, 120);"
                            "font-family: 'Microsoft YaHei';font-size: 10pt;}";
const char enterStyle[] = "QLabel{background-color:rgb(20, 150, 200);color: rgb(120, 120, 120);"
                          "font-family: 'Microsoft YaHei';font-size: 10pt;}";
} // namespace

ClickLabel::ClickLabel(QWidget *parent)
    : QLabel(parent)
{
}

void ClickLabel::setHoverStyleEnabled(bool enabled)
{
    m_hoverStyleEnabled = enabled;
}

void ClickLabel::mousePressEvent(QMouseEvent *)
{
    if (m_hoverStyleEnabled)
        setStyleSheet(QLatin1String(pressStyle));
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *)
{
    if (m_hoverStyleEnabled)
        setStyleSheet(QLatin1String(releaseStyle));
    emit signal_click();
}

void ClickLabel::enterEvent(QEvent *)
{
    if (m_hoverStyleEnabled)
        setStyleSheet(QLatin1String(enterStyle));
}

void ClickLabel::leaveEvent(QEvent *)
{
    if (m_hoverStyleEnabled)
        setStyleSheet(QLatin1String(releaseStyle));
}
