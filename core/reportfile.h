#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringView>

namespace quorix {

// Where a report goes: the file the written lines end up in. Every call may throw Failure.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    virtual void create(const QString &path) = 0;
    virtual void writeLine(QStringView line) = 0; // followed by CR LF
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
    void writeLine(QStringView line) override;
    void close() override;

private:
    // systemError is an errno value, or 0 for the reason the file itself gives.
    [[noreturn]] void fail(const QString &what, int systemError = 0) const;

    QSaveFile m_file;
};

} // namespace quorix
