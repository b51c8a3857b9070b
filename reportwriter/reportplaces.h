#pragma once

#include <QString>
#include <QStringList>

namespace quorix {

// Where the report of an address may go, in the order to try them. On Windows
// "c:\<address>.txt", then the same name in the user's Documents folder: since Vista only an
// elevated program may create files at the root of drive C. Elsewhere "$HOME/<address>.txt",
// where HOME falls back to the account's home folder; throws Failure when there is none.
QStringList reportPlaces(const QString &addressText);

} // namespace quorix
