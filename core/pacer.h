#pragma once

#include <QElapsedTimer>
#include <functional>

namespace quorix {

// Lets the caller's event loop run during long work. It is called at most about every 16 ms.
using Yield = std::function<void()>;

// Hands control to the yield at most once per interval. Reading the clock on every tick would
// cost more than the small pieces of work between ticks, so tick() reads it every few hundred.
class Pacer {
public:
    explicit Pacer(const Yield &yield)
        : m_yield(yield) {
        m_clock.start();
    }

    void tick() {
        if (!m_yield || ++m_ticks % TicksPerClockRead != 0 || m_clock.elapsed() < IntervalMs)
            return;
        m_yield();
        m_clock.restart();
    }

private:
    static constexpr unsigned TicksPerClockRead = 512;
    static constexpr qint64 IntervalMs = 16;

    const Yield &m_yield;
    QElapsedTimer m_clock;
    unsigned m_ticks = 0;
};

} // namespace quorix
