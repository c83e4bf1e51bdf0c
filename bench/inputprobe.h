#pragma once

// What a user feels: a thread of its own sends a key press to the program's
// window through the X server every 20 ms, as a keyboard would, and the time
// each one waits until the GUI thread takes it from the window system is
// recorded. An event loop that holds back user input holds these too; a
// timer firing inside such a loop does not see it. The probe's presses are
// taken by a native event filter, so no widget ever sees them.
//
// Needs the xcb platform (a display, e.g. Xvfb).

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

class InputProbe : public QAbstractNativeEventFilter
{
public:
    static bool available() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

    explicit InputProbe(QWidget *window)
        : m_window(xcb_window_t(window->winId()))
    {
        m_clock.start();
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    }
    ~InputProbe() override
    {
        stopSending();
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->removeNativeEventFilter(this);
    }

    void start()
    {
        stopSending();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sentAt.clear();
            m_waits.clear();
            m_serial = (m_serial + 0x10000) & 0x7fff0000;
        }
        m_sending = true;
        m_sender = std::thread([this] { send(); });
    }

    // Stops sending and lets the event loop run until every press sent has
    // been taken; returns the longest wait in ms, or -1 when some press never
    // arrived within a minute.
    double stop()
    {
        stopSending();
        QElapsedTimer waited;
        waited.start();
        while (pending() > 0 && waited.elapsed() < 60000) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_waits.size() != m_sentAt.size())
            return -1;
        double longest = 0;
        for (double wait : m_waits)
            longest = std::max(longest, wait);
        return longest;
    }

    int presses() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_sentAt.size());
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // Sent events carry the high bit; the probe's carry its serial as time.
        if (event->response_type != (XCB_KEY_PRESS | 0x80))
            return false;
        const auto *press = static_cast<const xcb_key_press_event_t *>(message);
        if (press->detail != kKeycode || press->event != m_window)
            return false;
        const double now = msNow();
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint32_t index = press->time - m_serial;
        if (index < m_sentAt.size() && index == m_waits.size())
            m_waits.push_back(now - m_sentAt[index]);
        return true;
    }

private:
    static constexpr xcb_keycode_t kKeycode = 255;
    static constexpr std::chrono::milliseconds kInterval{20};

    double msNow() const { return m_clock.nsecsElapsed() / 1e6; }

    int pending() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_sentAt.size() - m_waits.size());
    }

    void stopSending()
    {
        m_sending = false;
        if (m_sender.joinable())
            m_sender.join();
    }

    void send()
    {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        auto next = std::chrono::steady_clock::now();
        while (m_sending) {
            xcb_key_press_event_t press;
            std::memset(&press, 0, sizeof press);
            press.response_type = XCB_KEY_PRESS;
            press.detail = kKeycode;
            press.event = m_window;
            press.same_screen = 1;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                press.time = m_serial + uint32_t(m_sentAt.size());
                m_sentAt.push_back(msNow());
            }
            xcb_send_event(connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&press));
            xcb_flush(connection);
            next += kInterval;
            std::this_thread::sleep_until(next);
        }
        xcb_disconnect(connection);
    }

    const xcb_window_t m_window;
    QElapsedTimer m_clock;
    mutable std::mutex m_mutex;
    std::vector<double> m_sentAt;
    std::vector<double> m_waits;
    uint32_t m_serial = 0;
    std::atomic<bool> m_sending{false};
    std::thread m_sender;
};
