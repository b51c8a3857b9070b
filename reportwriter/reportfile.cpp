/*
 * Writes a report to a new file beside its target through reportdisk calls, and moves it over the
 * target only after its bytes are synced. create resolves links, removes leftovers, opens the new
 * file and marks it pending. write encodes and gathers bytes, flushing each 64 KiB. close flushes,
 * syncs, names and moves. Any failure before the move goes through fail, which discards the
 * pending new file before it throws. write and close need the handle that create opened.
 */
#include "reportfile.h"

#include "failure.h"
#include "fileholders.h"
#include "reportdisk.h"
#include "reportencoding.h"
#include "systemerror.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QFileInfo>
#include <utility>

namespace quorix {

using reportfailure::Stage;

namespace {

// Gathered bytes go to the file once there are this many, 65536, so many small writes cost one
// system call per block.
constexpr qsizetype WriteBlock = 64 * 1024;

// The words of a QSaveFile, translated as its own.
QString saveFileText(const char *text) {
    return QCoreApplication::translate("QSaveFile", text);
}

} // namespace

ReportFile::~ReportFile() {
    discard();
}

void ReportFile::create(const QString &path) {
    m_path = path;
    const QFileInfo earlier(path);
    // These checks throw through fail while m_pending is still false, so discard finds nothing to
    // remove.
    if (earlier.exists() && !earlier.isWritable())
        fail(Stage::Created, QFileDevice::WriteError,
             saveFileText("Existing file %1 is not writable").arg(path));
    if (earlier.isDir())
        fail(Stage::Created, QFileDevice::WriteError,
             saveFileText("Filename refers to a directory"));
    // A link stays: the report replaces the file it leads to.
    if (const int error = reportdisk::resolveLinks(path, m_target); error != 0)
        fail(Stage::Created, QFileDevice::OpenError, systemErrorText(error));
    reportdisk::removeLeftovers(m_target);
    openNew(earlier.exists());
    // Set only once the new file is open, so from here on a failure removes it.
    m_pending = true;
    if (earlier.exists())
        reportdisk::takeRights(m_handle, m_target);
}

void ReportFile::openNew(bool replacing) {
    if (const int error = reportdisk::createNew(m_target, replacing, m_handle, m_newName);
        error != 0)
        fail(Stage::Created, QFileDevice::OpenError, systemErrorText(error));
    m_unwritten.clear();
}

void ReportFile::write(QStringView text) {
    encodeReport(text, m_bytes);
    m_unwritten.append(m_bytes);
    // With 65500 bytes gathered, a 100-byte write brings 65600, at least 65536, and all of them
    // are written.
    if (m_unwritten.size() >= WriteBlock)
        writeUnwritten();
}

void ReportFile::writeUnwritten() {
    if (const int error = reportdisk::writeAll(m_handle, m_unwritten); error != 0)
        fail(Stage::Written, QFileDevice::WriteError, systemErrorText(error));
    // resize(0) rather than clear() keeps the buffer's room for the next block.
    m_unwritten.resize(0);
}

// The new report goes in place of the earlier one only once its last bytes are on the disk.
void ReportFile::close() {
    // The last partial block goes out before the sync, so the sync covers every byte.
    writeUnwritten();
    if (const int error = reportdisk::syncFile(m_handle); error != 0)
        fail(Stage::Written, QFileDevice::WriteError, systemErrorText(error));
    if (const int error = reportdisk::nameNew(m_handle, m_target, m_newName); error != 0)
        fail(Stage::Saved, QFileDevice::RenameError, systemErrorText(error));
    if (m_beforeMove)
        m_beforeMove();
    moveInPlace();
}

void ReportFile::moveInPlace() {
    // Retries the move through m_patience while the error is a brief hold on the target; the error
    // that is left, 0 on success, comes back.
    const int error = m_patience.attempt([&] { return reportdisk::moveOver(m_newName, m_target); },
                                         [&](int error) { return isBriefHold(error, m_target); });
    if (error != 0) {
        std::optional<QStringList> holders;
        // Holders are sought only for a hold that outlasted the patience; any other error gets no
        // sentence about holders.
        if (isBriefHold(error, m_target))
            holders = programsHolding({m_target, m_newName});
        fail(Stage::Saved, QFileDevice::RenameError, systemErrorText(error), holders);
    }
    // Cleared before the folder sync, so a failure there, thrown directly rather than through
    // fail, leaves the moved report alone.
    m_pending = false;
    // Open until now, the file kept another write's removeLeftovers from taking it for what a
    // crash left.
    reportdisk::closeFile(std::exchange(m_handle, -1));
    if (const int error = reportdisk::syncFolderOf(m_target); error != 0)
        throw failure(Stage::Saved, QFileDevice::WriteError, systemErrorText(error));
}

Failure ReportFile::failure(Stage stage, int number, const QString &reason,
                            std::optional<QStringList> holders) const {
    return reportfailure::of({m_path, stage, number, reason, std::move(holders)});
}

void ReportFile::fail(Stage stage, int number, const QString &reason,
                      std::optional<QStringList> holders) {
    discard();
    throw failure(stage, number, reason, std::move(holders));
}

// Removed while still open, the new file stays in use until it is gone (reportdisk::removeFile).
void ReportFile::discard() {
    // std::exchange lets this run once: after a fail or a finished close, the destructor finds
    // nothing pending.
    if (!std::exchange(m_pending, false))
        return;
    if (!m_newName.isEmpty()) {
        const QString name = m_newName;
        m_patience.attempt([&] { return reportdisk::removeFile(name); },
                           [&](int error) { return isBriefHold(error, name); });
    }
    if (m_handle >= 0)
        reportdisk::closeFile(std::exchange(m_handle, -1));
}

} // namespace quorix
