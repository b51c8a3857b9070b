#pragma once

#include <QElapsedTimer>
#include <QtGlobal>
#include <chrono>
#include <functional>

namespace quorix {

// Lets the caller's event loop run during long work. It is called at most about once per
// yield interval.
using Yield = std::function<void()>;
constexpr std::chrono::milliseconds DefaultYieldInterval{16};

// Hands control to the yield once the interval has passed. Reading the clock after every small
// piece of work, such as removing a tag, would cost more than the work, so tick() reads it only
// once the characters handled since the last reading add up to a few thousand: well under a
// millisecond of work, however the work comes in pieces.
class Pacer {
public:
    static constexpr qsizetype CharactersPerClockRead = 8192;

    explicit Pacer(const Yield &yield, std::chrono::milliseconds interval = DefaultYieldInterval)
        : m_yield(yield)
        , m_interval(interval) {
        m_clock.start();
    }

    // characters: how many the work since the last tick went through.
    void tick(qsizetype characters) {
        if (!m_yield || (m_characters += characters) < CharactersPerClockRead)
            return;
        m_characters = 0;
        if (m_clock.elapsed() < m_interval.count())
            return;
        m_yield();
        m_clock.restart();
    }

private:
    const Yield &m_yield;
    const std::chrono::milliseconds m_interval;
    QElapsedTimer m_clock;
    qsizetype m_characters = 0;
};

} // namespace quorix
