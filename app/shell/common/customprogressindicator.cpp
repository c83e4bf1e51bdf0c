/*
 * Draws a fading ring of capsules and turns it one step per timer tick. startAnimation starts the
 * timer, each timeout advances the angle and asks for a repaint, and paintEvent derives the
 * capsule sizes from the widget's current size. The timer id doubles as the running flag.
 */
#include "customprogressindicator.h"

#include <QPainter>
#include <QTimerEvent>

CustomProgressIndicator::CustomProgressIndicator(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QSize CustomProgressIndicator::sizeHint() const
{
    return QSize(20, 20);
}

int CustomProgressIndicator::heightForWidth(int w) const
{
    return w;
}

// Sizes are cut to whole pixels. Side 20 gives half 9.5, radii 9 and 3, capsule height 6, width
// int(2.1) = 2 and corner radius 1; a side above 32 takes the slimmer width factor.
CustomProgressIndicator::Geometry CustomProgressIndicator::geometryFor(int side)
{
    const double half = (side - 1) * 0.5;
    Geometry g;
    g.outerRadius = int(half);
    g.innerRadius = int(half * 0.38);
    g.capsuleHeight = g.outerRadius - g.innerRadius;
    g.capsuleWidth = side > 32 ? int(g.capsuleHeight * 0.23) : int(g.capsuleHeight * 0.35);
    g.capsuleRadius = g.capsuleWidth / 2;
    return g;
}

void CustomProgressIndicator::startAnimation()
{
    m_angle = 0;
    // A call while running only turns the ring back to its start; a second timer would overwrite
    // the id needed to kill the first.
    if (m_timerId == -1)
        m_timerId = startTimer(m_delay);
}

void CustomProgressIndicator::stopAnimation()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
    update();
}

void CustomProgressIndicator::setAnimationDelay(int delay)
{
    // A running timer keeps its interval, so it is replaced. The angle stays, and a stopped
    // indicator just stores the delay for its next start.
    const bool running = m_timerId != -1;
    if (running)
        killTimer(m_timerId);
    m_delay = delay;
    m_timerId = running ? startTimer(m_delay) : -1;
}

void CustomProgressIndicator::setDisplayedWhenStopped(bool state)
{
    m_displayedWhenStopped = state;
    update();
}

void CustomProgressIndicator::setColor(QColor color)
{
    m_color = color;
    update();
}

void CustomProgressIndicator::timerEvent(QTimerEvent *)
{
    m_angle = (m_angle + 30) % 360;
    update();
}

void CustomProgressIndicator::paintEvent(QPaintEvent *)
{
    if (!m_displayedWhenStopped && !isAnimated())
        return;
    const Geometry g = geometryFor(qMin(width(), height()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        QColor capsule = m_color;
        // Replaces any alpha m_color has: capsule 0 is opaque, capsule 3 gets 0.75 and stands 90
        // degrees behind it.
        capsule.setAlphaF(1.0 - i / 12.0);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(capsule);
        painter.translate(rect().center());
        painter.rotate(m_angle - 30 * i);
        painter.drawRoundedRect(QRectF(-g.capsuleWidth * 0.5, -(g.innerRadius + g.capsuleHeight),
                                       g.capsuleWidth, g.capsuleHeight),
                                g.capsuleRadius, g.capsuleRadius);
        painter.restore();
    }
}
