/*
 * Separates what changes while the indicator runs, its timer id and angle, from the settings that
 * outlast a stop and a new start. The setters are slots and also write the properties, so
 * connected signals and property writes take the same path.
 */
#pragma once

#include <QColor>
#include <QWidget>

// The spinning busy indicator: twelve capsules, the brightest leading.
class CustomProgressIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    explicit CustomProgressIndicator(QWidget *parent = nullptr);

    bool isAnimated() const { return m_timerId != -1; }
    bool isDisplayedWhenStopped() const { return m_displayedWhenStopped; }
    int animationDelay() const { return m_delay; }
    const QColor &color() const { return m_color; }
    int angle() const { return m_angle; }

    QSize sizeHint() const override;
    int heightForWidth(int w) const override;

    // The capsule geometry for a widget side; exposed for painting checks.
    struct Geometry {
        // Both radii count from the centre; a capsule spans the gap between them.
        int outerRadius;
        int innerRadius;
        int capsuleHeight;
        int capsuleWidth;
        int capsuleRadius;
    };
    static Geometry geometryFor(int side);

public slots:
    void startAnimation();
    void stopAnimation();
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(QColor color);

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Degrees clockwise, a multiple of 30 from 0 to 330.
    int m_angle = 0;
    // -1 means no timer is running.
    int m_timerId = -1;
    // Milliseconds per step of 30 degrees: 50 makes a full turn in 600 ms.
    int m_delay = 50;
    bool m_displayedWhenStopped = false;
    QColor m_color{71, 179, 249};
};
