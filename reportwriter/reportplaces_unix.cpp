#include "reportplaces.h"

#include "failure.h"

#include <QDir>
#include <QFile>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

// Where a login would start: HOME, or else the home folder of the user's account entry.
QString homeFolder() {
    if (const QByteArray home = qgetenv("HOME"); !home.isEmpty())
        return QDir::cleanPath(QFile::decodeName(home));
    if (const passwd *account = getpwuid(getuid()); account && account->pw_dir && *account->pw_dir)
        return QDir::cleanPath(QFile::decodeName(account->pw_dir));
    throw Failure{FailureNumber::NoHomeFolder,
                  u"The report file has no folder: HOME is not set, and the user account "
                  "has no home folder."_s};
}

} // namespace

QStringList reportPlaces(const QString &addressText) {
    return {QDir(homeFolder()).filePath(addressText + u".txt"_s)};
}

} // namespace quorix
