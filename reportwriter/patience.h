#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace quorix {

// What stands at a path where a file operation failed.
enum class Occupant { Nothing, WritableFile, ReadOnlyFile, Folder };
Occupant occupantAt(const QString &path);

// Windows' errors for a file that another program has open.
namespace WindowsError {
constexpr quint32 AccessDenied = 5;
constexpr quint32 SharingViolation = 32;
constexpr quint32 LockViolation = 33;
} // namespace WindowsError

// Whether Windows' refusal to move or delete a file may pass when tried again. Virus scanners,
// sync clients and the search indexer open a file for a moment after it changes, mostly without
// sharing delete access: such a file cannot be moved or deleted (a sharing violation) nor be
// replaced (access denied; Wine says the same). Access denied on a read-only file, a folder or a
// file yet to be made stays.
bool mayPassSoon(quint32 windowsError, Occupant occupant);

// Whether the system's error of an operation on the file at path may be another program's brief
// hold on it. Only Windows has them: POSIX renames and deletes pass over open files.
bool isBriefHold(int systemError, const QString &path);

// Waits the time given. The window's waits serve its events meanwhile. A pause may come back
// early; the patience goes by its clock.
using Pause = std::function<void(std::chrono::milliseconds)>;
void sleepFor(std::chrono::milliseconds time);
using Clock = std::function<std::chrono::steady_clock::time_point()>;

// Tries a file operation again, at growing intervals, while its failure is a brief hold, for
// about two seconds in all: longer than a scanner's look at a small file takes, short enough that
// the user still waits for the answer when a hold does not pass. The tries are due at fixed
// times after the first, so a pause that comes back early only brings more pauses. The two
// seconds run from the first try of the first attempt: the operations of one write (its move,
// then the removal of its new file) share them.
class Patience {
public:
    static constexpr std::chrono::milliseconds FirstWait{20};
    static constexpr std::chrono::milliseconds AllWaits{2000};

    explicit Patience(Pause pause, Clock clock = std::chrono::steady_clock::now)
        : m_pause(std::move(pause))
        , m_clock(std::move(clock)) {}

    // operation gives 0 or the system's error of its failure, which mayPass judges. Gives the
    // last try's result.
    int attempt(const std::function<int()> &operation,
                const std::function<bool(int error)> &mayPass);

private:
    Pause m_pause;
    Clock m_clock;
    std::optional<std::chrono::steady_clock::time_point> m_start;
};

} // namespace quorix
