/*
 * Judges whether a failed file operation's error may pass, by what stands at its path, and retries
 * operations until one succeeds, fails for good, or the shared two-second budget runs out.
 */
#include "patience.h"

#include <QFileInfo>
#include <algorithm>
#include <thread>

namespace quorix {

Occupant occupantAt(const QString &path) {
    const QFileInfo file(path);
    if (!file.exists())
        return Occupant::Nothing;
    if (file.isDir())
        return Occupant::Folder;
    return file.isWritable() ? Occupant::WritableFile : Occupant::ReadOnlyFile;
}

bool mayPassSoon(quint32 windowsError, Occupant occupant) {
    switch (windowsError) {
    case WindowsError::SharingViolation:
    case WindowsError::LockViolation:
        return true;
    case WindowsError::AccessDenied:
        return occupant == Occupant::WritableFile;
    default:
        return false;
    }
}

bool isBriefHold([[maybe_unused]] int systemError, [[maybe_unused]] const QString &path) {
#ifdef Q_OS_WIN
    return mayPassSoon(quint32(systemError), occupantAt(path));
#else
    return false;
#endif
}

void sleepFor(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}

int Patience::attempt(const std::function<int()> &operation,
                      const std::function<bool(int error)> &mayPass) {
    using std::chrono::milliseconds;
    // Set only once, so later attempts on the same Patience share the first attempt's start.
    if (!m_start)
        m_start = m_clock();
    const auto waited = [&] {
        return std::chrono::duration_cast<milliseconds>(m_clock() - *m_start);
    };
    // Tries are due from this moment: with waits of 20, 40 and 80 ms they fall at 20, 60 and 140
    // ms after it, capped at AllWaits.
    milliseconds nextTry = waited();
    milliseconds wait = FirstWait;
    for (;;) {
        const int error = operation();
        if (error == 0 || waited() >= AllWaits || !mayPass(error))
            return error;
        nextTry = std::min(nextTry + wait, AllWaits);
        wait *= 2;
        // Pauses until the due time by the clock, so a pause that returns early just pauses again.
        for (milliseconds now = waited(); now < nextTry; now = waited())
            m_pause(nextTry - now);
    }
}

} // namespace quorix
