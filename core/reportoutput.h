#pragma once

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

} // namespace quorix
