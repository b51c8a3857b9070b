#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringView>

namespace quorix {

// Where a report goes: the file the written text ends up in. Every call may throw Failure.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    virtual void create(const QString &path) = 0;
    // The text as it comes, line ends (CR LF) included; a surrogate pair is never split
    // between two writes.
    virtual void write(QStringView text) = 0;
    virtual void close() = 0;
};

// The report of an address: "c:\<address>.txt" on Windows, "$HOME/<address>.txt" elsewhere,
// where HOME falls back to the account's home folder. Throws Failure when there is none.
QString reportPath(const QString &addressText);

// A report on disk, in the ANSI code page on Windows and UTF-8 elsewhere. It replaces an
// earlier report of the same name only once it is completely written.
class ReportFile final : public ReportOutput {
public:
    void create(const QString &path) override;
    void write(QStringView text) override;
    void close() override;

private:
    // systemError is an errno value, or 0 for the reason the file itself gives.
    [[noreturn]] void fail(const QString &what, int systemError = 0) const;

    QSaveFile m_file;
    QByteArray m_bytes; // the encoded text of a write; its room is kept for the next one
};

} // namespace quorix
