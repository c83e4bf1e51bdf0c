/*
 * Holds the window buttons of a title bar and turns mouse drags on it into move requests. The
 * normal-size flag and the choice of restore or maximise button change together; the window itself
 * is not resized here. A drag runs through press, move and release, and each move goes out on the
 * hub as an offset.
 */
#include "titlebarwindow.h"

#include "signalproxy.h"
#include "titlebarbutton.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

// Presses this close to the right edge, where the window buttons sit, never
// start a drag.
const int kButtonZoneWidth = 170;

} // namespace

TitleBarWindow::TitleBarWindow(QWidget *bar)
    : m_bar(bar)
    , m_minimise(makeTitleBarButton(bar, "min"))
    , m_restore(makeTitleBarButton(bar, "normal"))
    , m_maximise(makeTitleBarButton(bar, "max"))
    , m_close(makeTitleBarButton(bar, "close"))
{
    for (QToolButton *button : {m_minimise, m_restore, m_maximise, m_close})
        button->setFixedSize(24, 24);
    // Matches the initial m_normalSize of true.
    m_restore->hide();
}

void TitleBarWindow::addTo(QBoxLayout *layout) const
{
    layout->addWidget(m_minimise);
    layout->addWidget(m_restore);
    layout->addWidget(m_maximise);
    layout->addWidget(m_close);
}

bool TitleBarWindow::toggleMaxNormal()
{
    m_normalSize = !m_normalSize;
    m_restore->setVisible(!m_normalSize);
    m_maximise->setVisible(m_normalSize);
    return m_normalSize;
}

void TitleBarWindow::setNormalSize()
{
    m_normalSize = true;
    m_restore->hide();
    m_maximise->show();
}

void TitleBarWindow::minimiseWindow() const
{
    // Relies on the nesting of bar, page and window; with either parent missing nothing happens.
    QWidget *page = m_bar->parentWidget();
    if (QWidget *window = page ? page->parentWidget() : nullptr)
        window->showMinimized();
}

void TitleBarWindow::press(const QMouseEvent *event)
{
    // In a bar 1000 wide, a press at x 829 arms the drag and one at 830 does not.
    if (event->pos().x() + kButtonZoneWidth < m_bar->width()) {
        m_pressPos = event->pos();
        m_dragging = true;
    }
}

void TitleBarWindow::move(const QMouseEvent *event) const
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        // Bar coordinates travel with the window, so once it has followed, the offset is what
        // remains to be moved, not the total since the press.
        const QPoint delta = event->pos() - m_pressPos;
        emit g_signalProxy->signal_moveWidget(delta.x(), delta.y());
    }
}

void TitleBarWindow::release()
{
    m_dragging = false;
}

void TitleBarWindow::paintBackground() const
{
    QPainter painter(m_bar);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(35, 62, 83));
    painter.drawRect(m_bar->rect());
}
