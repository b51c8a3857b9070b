#pragma once

#include <QElapsedTimer>
#include <chrono>
#include <functional>

namespace quorix {

// Lets the caller's event loop run during long work. It is called at most about once per
// yield interval.
using Yield = std::function<void()>;
constexpr std::chrono::milliseconds DefaultYieldInterval{16};

// Hands control to the yield at most once per interval. Reading the clock on every tick would
// cost more than small pieces of work between ticks, such as removing a tag, so by default
// tick() reads it every few hundred.
class Pacer {
public:
    explicit Pacer(const Yield &yield, std::chrono::milliseconds interval = DefaultYieldInterval,
                   unsigned ticksPerClockRead = 512)
        : m_yield(yield)
        , m_interval(interval)
        , m_ticksPerClockRead(ticksPerClockRead) {
        m_clock.start();
    }

    void tick() {
        if (!m_yield || ++m_ticks % m_ticksPerClockRead != 0 ||
            m_clock.elapsed() < m_interval.count())
            return;
        m_yield();
        m_clock.restart();
    }

private:
    const Yield &m_yield;
    const std::chrono::milliseconds m_interval;
    const unsigned m_ticksPerClockRead;
    QElapsedTimer m_clock;
    unsigned m_ticks = 0;
};

} // namespace quorix
