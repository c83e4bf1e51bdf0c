#pragma once

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QMouseEvent>
#include <QVector>
#include <QWidget>

// Mouse events sent straight to a widget or a graphics scene (GUI tests only).

inline void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// The left button went down at down; a move carries no button of its own.
inline void sendSceneMouse(QGraphicsScene *scene, QEvent::Type type, const QPointF &p, const QPointF &down,
                           Qt::MouseButtons buttons)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(p);
    event.setLastScenePos(p);
    event.setButtonDownScenePos(Qt::LeftButton, down);
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(buttons);
    QApplication::sendEvent(scene, &event);
}

// Hover to from, press, move by each step in turn, release.
inline void dragInScene(QGraphicsScene *scene, QPointF from, const QVector<double> &steps)
{
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, from - QPointF(0.5, 0), from, Qt::NoButton);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, from, from, Qt::NoButton);
    sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, from, from, Qt::LeftButton);
    QPointF p = from;
    for (double step : steps) {
        p.rx() += step;
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, p, from, Qt::LeftButton);
    }
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, p, from, Qt::NoButton);
}
