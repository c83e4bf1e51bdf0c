#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A value a test sets and a worker thread waits on, woken at each change
// instead of polling it.
template <typename T>
class WaitableValue
{
public:
    explicit WaitableValue(T value = T())
        : m_value(value)
    {
    }
    WaitableValue(const WaitableValue &) = delete;
    WaitableValue &operator=(const WaitableValue &) = delete;

    void set(T value)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_value = value;
        }
        m_changed.notify_all();
    }

    T get() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }

    // Waits until `ready(value)` holds and returns that value.
    template <typename Ready>
    T waitUntil(Ready ready) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return ready(m_value); });
        return m_value;
    }

    // As waitUntil, for at most `timeout`; false when time ran out first.
    template <typename Ready>
    bool waitUntil(Ready ready, std::chrono::milliseconds timeout) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return ready(m_value); });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    T m_value;
};

// A worker waits at it until the test opens it.
class Gate
{
public:
    void open() { m_open.set(true); }
    void close() { m_open.set(false); }
    bool isOpen() const { return m_open.get(); }
    void wait() const
    {
        m_open.waitUntil([](bool open) { return open; });
    }
    // False when it is still closed after `timeout`.
    bool waitFor(std::chrono::milliseconds timeout) const
    {
        return m_open.waitUntil([](bool open) { return open; }, timeout);
    }

private:
    WaitableValue<bool> m_open;
};
