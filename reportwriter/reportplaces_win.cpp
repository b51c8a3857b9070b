/*
 * Lists the root of drive C first, then the same name in Documents, which is left out when Qt
 * finds no Documents folder.
 */
#include "reportplaces.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace quorix {

QStringList reportPlaces(const QString &addressText) {
    const QString name = addressText + u".txt"_s;
    QStringList places{u"c:\\"_s + name};
    if (const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        !documents.isEmpty())
        places.append(QDir::toNativeSeparators(QDir(documents).filePath(name)));
    return places;
}

} // namespace quorix
