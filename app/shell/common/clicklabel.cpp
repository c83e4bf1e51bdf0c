/*
 * A label that works as a button: it emits signal_click on mouse release and, with hover styling
 * on, swaps its style sheet while pointed at or pressed. The event handlers share one saved sheet
 * and one flag through highlight and restoreOwnStyle.
 */
#include "clicklabel.h"

namespace {
const char pressStyle[] = "QLabel{background-color:rgb(71, 180, 249);color: rgb(120, 120, 120);"
                          "font-family: 'Microsoft YaHei'; font-size: 10pt;}";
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

void ClickLabel::highlight(const char *style)
{
    if (!m_hoverStyleEnabled)
        return;
    // Saved on the first highlight only; a press after an enter would otherwise save the hover
    // style as the label's own.
    if (!m_highlighted)
        m_ownStyle = styleSheet();
    m_highlighted = true;
    setStyleSheet(QLatin1String(style));
}

void ClickLabel::restoreOwnStyle()
{
    if (!m_highlighted)
        return;
    m_highlighted = false;
    setStyleSheet(m_ownStyle);
}

void ClickLabel::mousePressEvent(QMouseEvent *)
{
    highlight(pressStyle);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *)
{
    // Restored before the signal, so a style sheet set by a slot is not overwritten.
    restoreOwnStyle();
    emit signal_click();
}

void ClickLabel::enterEvent(QEvent *)
{
    highlight(enterStyle);
}

void ClickLabel::leaveEvent(QEvent *)
{
    restoreOwnStyle();
}

// A pop-up hidden under the pointer gets no leave event: it shows plain items
// when it opens again.
void ClickLabel::hideEvent(QHideEvent *event)
{
    restoreOwnStyle();
    QLabel::hideEvent(event);
}
