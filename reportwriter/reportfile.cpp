#include "reportfile.h"

#include "failure.h"
#include "fileholders.h"
#include "reportdisk.h"
#include "systemerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <QStringEncoder>
#include <cerrno>
#endif

using namespace Qt::StringLiterals;

namespace quorix {

using reportfailure::Stage;

namespace {

#ifdef Q_OS_WIN
// The ANSI code page. A character it lacks becomes the code page's replacement, never a
// look-alike letter, which Windows would pick by default. A UTF-8 code page takes no flags.
void encode(QStringView text, QByteArray &bytes) {
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int length = int(text.size());
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    bytes.resize(WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, nullptr, nullptr));
    WideCharToMultiByte(CP_ACP, flags, wide, length, bytes.data(), int(bytes.size()), nullptr,
                        nullptr);
}
#else
// Stateless: a lone surrogate becomes a replacement, as in toUtf8(), instead of waiting for
// a next write.
void encode(QStringView text, QByteArray &bytes) {
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    bytes.resize(utf8.requiredSpace(text.size()));
    bytes.truncate(utf8.appendToBuffer(bytes.data(), text) - bytes.constData());
}
#endif

// Windows keeps a file's rights in an access list inherited from its folder, which permissions of
// its own would replace. Elsewhere a new report gets the rights a new file gets, and one that
// replaces another is its owner's alone until it takes over the earlier one's.
#ifndef Q_OS_WIN
unsigned newFileMode(bool replacing) {
    return replacing ? 0600 : 0666;
}
#endif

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
    m_pending = true;
    if (earlier.exists())
        m_file.setPermissions(earlier.permissions());
}

#ifdef Q_OS_WIN
void ReportFile::openNew(bool) {
    m_newName = reportdisk::nameBeside(m_target);
    m_file.setFileName(m_newName);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(Stage::Created, m_file.error(), m_file.errorString());
}
#else
void ReportFile::openNew(bool replacing) {
    const unsigned mode = newFileMode(replacing);
    m_newName.clear();
    int handle = reportdisk::createUnnamed(m_target, mode);
    if (handle < 0 && reportdisk::makesNoUnnamedFiles(errno))
        handle = reportdisk::createBeside(m_target, mode, m_newName);
    if (handle < 0)
        fail(Stage::Created, QFileDevice::OpenError, systemErrorText(errno));
    if (!m_file.open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        fail(Stage::Created, m_file.error(), m_file.errorString());
}
#endif

// A write that fails when the file's buffer goes to disk leaves only "Unknown error" in
// errorString(); the system still holds its reason.
void ReportFile::write(QStringView text) {
    encode(text, m_bytes);
    clearSystemError();
    if (m_file.write(m_bytes) != m_bytes.size())
        fail(Stage::Written, m_file.error(), reasonOfLastFailure());
}

// The new report goes in place of the earlier one only once its last bytes are on the disk.
void ReportFile::close() {
    clearSystemError();
    if (!m_file.flush())
        fail(Stage::Written, m_file.error(), reasonOfLastFailure());
    if (const int error = reportdisk::syncFile(m_file.handle()); error != 0)
        fail(Stage::Written, QFileDevice::WriteError, systemErrorText(error));
#ifdef Q_OS_WIN
    // Windows moves no file that is open without sharing its deletion, as Qt opens it; a handle
    // that shares it keeps the file in use until after the move, or after its removal.
    const reportdisk::InUse inUse(m_newName);
    m_file.close();
#else
    if (m_newName.isEmpty()) {
        if (const int error = reportdisk::linkBeside(m_file.handle(), m_target, m_newName);
            error != 0)
            fail(Stage::Saved, QFileDevice::RenameError, systemErrorText(error));
    }
#endif
    if (m_beforeMove)
        m_beforeMove();
    moveInPlace();
}

void ReportFile::moveInPlace() {
    const int error = m_patience.attempt([&] { return reportdisk::moveOver(m_newName, m_target); },
                                         [&](int error) { return isBriefHold(error, m_target); });
    if (error != 0) {
        std::optional<QStringList> holders;
        if (isBriefHold(error, m_target))
            holders = programsHolding({m_target, m_newName});
        fail(Stage::Saved, QFileDevice::RenameError, systemErrorText(error), holders);
    }
    m_pending = false;
    // Closed only now, a file being written is never taken for what a crash left.
    m_file.close();
    if (const int error = reportdisk::syncFolderOf(m_target); error != 0)
        throw failure(Stage::Saved, QFileDevice::WriteError, systemErrorText(error));
}

QString ReportFile::reasonOfLastFailure() const {
    const int error = lastSystemError();
    return error != 0 ? systemErrorText(error) : m_file.errorString();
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

void ReportFile::discard() {
    if (!std::exchange(m_pending, false))
        return;
#ifdef Q_OS_WIN
    m_file.close();
#endif
    if (!m_newName.isEmpty()) {
        const QString name = m_newName;
        m_patience.attempt([&] { return reportdisk::removeFile(name); },
                           [&](int error) { return isBriefHold(error, name); });
    }
    m_file.close();
}

} // namespace quorix
