/*
 * Builds the Failure a user reads for a report file from a Trouble: the native path, the stage in
 * words, the system's reason and, when holders is set, a sentence on who holds the file.
 */
#include "reportfailure.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace quorix::reportfailure {

namespace {

QString stageWords(Stage stage) {
    switch (stage) {
    case Stage::Created:
        return u"could not be created"_s;
    case Stage::Written:
        return u"could not be written"_s;
    case Stage::Saved:
        return u"could not be saved"_s;
    }
    // Reached only for a Stage value outside the three named ones, which leaves the stage phrase
    // empty.
    return {};
}

// "Notepad", "Notepad and Word", "Notepad, Word and Excel".
QString listed(const QStringList &names) {
    // No names gives an empty string through value(0), and one name comes back as it is.
    if (names.size() < 2)
        return names.value(0);
    return names.first(names.size() - 1).join(u", "_s) + u" and "_s + names.last();
}

QString heldSentence(const QStringList &holders) {
    if (holders.isEmpty())
        return u"Another program has the file open."_s;
    return u"The file is open in %1."_s.arg(listed(holders));
}

} // namespace

Failure of(const Trouble &trouble) {
    QString description = u"The report file "_s + QDir::toNativeSeparators(trouble.path) + u' ' +
                          stageWords(trouble.stage) + u": "_s + trouble.reason;
    if (trouble.holders)
        description += u' ' + heldSentence(*trouble.holders);
    return {trouble.number, description};
}

} // namespace quorix::reportfailure
