#pragma once

#include <QElapsedTimer>
#include <functional>

namespace quorix {

// Lets the caller's event loop run during long work. It is called at most about every 16 ms.
using Yield = std::function<void()>;

// Hands control to the yield at most once per interval. Reading the clock on every tick would
// cost more than small pieces of work between ticks, such as removing a tag, so by default
// tick() reads it every few hundred.
class Pacer {
public:
    explicit Pacer(const Yield &yield, unsigned ticksPerClockRead = 512)
        : m_yield(yield)
        , m_ticksPerClockRead(ticksPerClockRead) {
        m_clock.start();
    }

    void tick() {
        if (!m_yield || ++m_ticks % m_ticksPerClockRead != 0 || m_clock.elapsed() < IntervalMs)
            return;
        m_yield();
        m_clock.restart();
    }

private:
    static constexpr qint64 IntervalMs = 16;

    const Yield &m_yield;
    const unsigned m_ticksPerClockRead;
    QElapsedTimer m_clock;
    unsigned m_ticks = 0;
};

} // namespace quorix
