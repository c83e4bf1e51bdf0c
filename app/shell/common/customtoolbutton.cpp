/*
 * Turns a drag across the button into a volume: a press arms it, moves pick the level and image,
 * and a release disarms it. The press itself changes nothing until the pointer moves.
 */
#include "customtoolbutton.h"

#include "appstate.h"

#include <QMouseEvent>

namespace {
struct VolumeStep {
    int lastX;
    int level;
};
// Upper x bound of each step, its level; the step number names the image.
const VolumeStep volumeSteps[] = {{0, 0}, {6, 25}, {13, 40}, {19, 64}, {26, 90}, {32, 128}};
} // namespace

CustomToolButton::CustomToolButton(QWidget *parent)
    : QToolButton(parent)
{
    setMouseTracking(true);
}

void CustomToolButton::mousePressEvent(QMouseEvent *)
{
    m_pressed = true;
}

void CustomToolButton::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
}

void CustomToolButton::mouseMoveEvent(QMouseEvent *event)
{
    // g_volumeLevel is shared program state, written here without a lock.
    assertGuiThread();
    // Mouse tracking also delivers moves with no button held, so m_pressed sorts those out.
    if (!m_pressed || !isMediaOpened())
        return;
    const int x = event->pos().x();
    if (x >= 0) {
        // The first bound not below x wins: x 16 passes 13, stops at 19 and gives step 3, level
        // 64. The signal carries the unstepped position instead, here 0.5.
        for (int step = 0; step < 6; ++step) {
            if (x <= volumeSteps[step].lastX) {
                g_volumeLevel = volumeSteps[step].level;
                setStyleSheet(QStringLiteral("border-image:url(:/image/main/volume_%1.png)").arg(step));
                break;
            }
        }
    }
    emit signal_setvolume(x / 32.0);
}
