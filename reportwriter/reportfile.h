#pragma once

#include "patience.h"
#include "reportfailure.h"
#include "reportoutput.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace quorix {

// A report on disk, in the ANSI code page on Windows and UTF-8 elsewhere. Where its path is a
// link, it goes where the link leads as the system follows it (reportdisk::resolveLinks). It is
// written beside the earlier report of the same name and replaces it only once every byte of it
// is on the disk; a report that fails on the way leaves the earlier one as it was, and nothing
// beside it. Another program's brief hold on either file is waited out with one patience for the
// whole write; a new file that is still held when it runs out stays for the next write to remove.
// On Linux the new file has no name until its bytes are on the disk, where the file system
// allows. What a write stopped by a crash or a kill still leaves beside the report, the next write
// of the same report removes (reportdisk::removeLeftovers says which files those are); the file
// of a write under way is in use until after its move, and stays.
//
// QSaveFile does the plain part of this, and lends the failures its translated words. The rest is
// why this is not one: a link is followed as the system follows it, and kept; on Linux the folder
// is synced after the move, a file system that cannot sync being no failure; what a crashed write
// left is removed, and nothing else; a hold of a scanner, a sync client or the search indexer is
// waited out, and the failure of one that outlasts the wait names the program where Windows can
// tell.
class ReportFile final : public ReportOutput {
public:
    explicit ReportFile(Pause pause = sleepFor)
        : m_patience(std::move(pause)) {}
    ~ReportFile() override;
    ReportFile(const ReportFile &) = delete;
    ReportFile &operator=(const ReportFile &) = delete;

    void create(const QString &path) override;
    void write(QStringView text) override;
    void close() override;

    // Runs when the new report is whole on the disk, just before it takes the earlier one's place:
    // where a test stops the writer as a crash would.
    void setBeforeMove(std::function<void()> beforeMove) { m_beforeMove = std::move(beforeMove); }

private:
    void openNew(bool replacing);
    void writeUnwritten();
    void moveInPlace();
    Failure failure(reportfailure::Stage stage, int number, const QString &reason,
                    std::optional<QStringList> holders = std::nullopt) const;
    // Removes the new file, leaving the earlier report alone; then throws.
    [[noreturn]] void fail(reportfailure::Stage stage, int number, const QString &reason,
                           std::optional<QStringList> holders = std::nullopt);
    void discard();

    Patience m_patience;
    QString m_path;    // as the failures name it
    QString m_target;  // where the report goes: what a link at m_path leads to
    int m_handle = -1; // the new report, beside the target until it replaces it
    QString m_newName; // its name; none while it is unnamed
    bool m_pending = false;
    QByteArray m_bytes;     // the encoded text of a write; its room is kept for the next one
    QByteArray m_unwritten; // what the writes gave, gathered for fewer calls to the system
    std::function<void()> m_beforeMove;
};

} // namespace quorix
