#pragma once

#include "failure.h"

#include <QString>
#include <QStringList>
#include <optional>

// The words of a report file that failed: what happened goes in, the Failure the user reads comes
// out. Nothing here touches a file, so each wording is tested on its own.
namespace quorix::reportfailure {

// How far the report got.
enum class Stage { Created, Written, Saved };

struct Trouble {
    QString path; // the report's, as the user chose it
    Stage stage = Stage::Created;
    qint32 number = 0; // the error's own
    QString reason;    // the system's or Qt's words
    // Set when another program's hold outlasted the patience: the programs that Windows says
    // have the file open, which may be none it can name.
    std::optional<QStringList> holders;
};

Failure of(const Trouble &trouble);

} // namespace quorix::reportfailure
