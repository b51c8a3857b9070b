#pragma once

#include "lookuprequest.h"
#include "markupstripper.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace quorix {

class Operation;
class ReportOutput;

// CR LF stays, a lone LF becomes CR LF, a lone CR stays; nothing else changes.
QString evenLineBreaks(const QString &text);

// The registry's record cut out of its page, without markup. A page of no registry stays whole.
QString cutRecord(const QString &page, Registry registry, const Yield &yield = {});

// Writes the record's "key: value" lines, with two empty lines before each further
// "inetnum:" record, numbering its steps on the operation. The report goes to the first of the
// places where it can be created; gives that place back.
QString writeReport(QStringView record, const QStringList &places, ReportOutput &output,
                    Operation &op, const Yield &yield = {});

} // namespace quorix
