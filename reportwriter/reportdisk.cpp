/*
 * Names a report's temporary files, clears those earlier writes left, and follows the links on a
 * report's path, with platform doing each system's calls. Both the naming and the clearing build
 * the stem through stemOf(), so the leftovers sought match the names writes give.
 */
#include "reportdisk.h"

#include "reportdisk_p.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace quorix::reportdisk {

namespace {

const QString Infix = u".quorix-"_s;
constexpr int RandomLength = 6;
constexpr int HashLength = 8;
// As many as Linux follows in one path.
constexpr int MostLinks = 40;

bool isRandomPart(QStringView text) {
    if (text.size() != RandomLength)
        return false;
    for (const QChar c : text) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

// What the names of the temporary files of a report of that name begin with, in folder.
QString stemOf(const QString &reportName, const QString &folder) {
    // Room left for the stem once the infix and random part fit: on a 255-byte limit, 255 − 8 − 6
    // = 241.
    const qsizetype room = platform::nameLimit(folder) - Infix.size() - RandomLength;
    if (platform::lengthOf(reportName) <= room)
        return reportName;
    const QString hash =
        u'~' + QString::fromLatin1(
                   QCryptographicHash::hash(reportName.toUtf8(), QCryptographicHash::Sha256)
                       .toHex()
                       .left(HashLength));
    QStringView kept = reportName;
    // Chops whole characters from the end, both halves of a surrogate pair at once, until the kept
    // part plus the nine-character hash fits.
    while (!kept.isEmpty() && platform::lengthOf(kept) + hash.size() > room)
        kept.chop(kept.size() > 1 && kept.back().isLowSurrogate() ? 2 : 1);
    return kept.toString() + hash;
}

bool isLeftoverName(const QString &name, const QString &stem) {
    const QString prefix = stem + Infix;
    return name.startsWith(prefix, platform::nameCase()) &&
           isRandomPart(QStringView(name).sliced(prefix.size()));
}

} // namespace

QString inRealFolder(const QString &path) {
    const QFileInfo file(path);
    // Only the folder is made canonical, so a link as the last part stays a link; a missing folder
    // gives an empty path, and the path is kept.
    const QString folder = QFileInfo(file.path()).canonicalFilePath();
    return folder.isEmpty() ? path : QDir(folder).filePath(file.fileName());
}

QString nameBeside(const QString &target) {
    static constexpr char Characters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QFileInfo report(target);
    const QString start =
        target.chopped(report.fileName().size()) + stemOf(report.fileName(), report.path()) + Infix;
    QString name;
    // Redraws while the name is taken; the callers' exclusive creation still catches a race.
    do {
        name = start;
        for (int i = 0; i < RandomLength; ++i)
            name += QLatin1Char(Characters[QRandomGenerator::global()->bounded(62)]);
    } while (QFileInfo::exists(name));
    return name;
}

void removeLeftovers(const QString &target) {
    const QFileInfo report(target);
    const QDir folder = report.absoluteDir();
    const QString stem = stemOf(report.fileName(), folder.path());
    const QStringList names =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (isLeftoverName(name, stem))
            platform::removeIfAbandoned(folder.filePath(name));
    }
}

int resolveLinks(const QString &path, QString &target) {
    target = path;
    // After 40 links followed, a 41st gives the system's too-many-links error.
    for (int links = 0; QFileInfo(target).isSymbolicLink(); ++links) {
        if (links == MostLinks)
            return platform::tooManyLinks();
        if (const int error = platform::followLink(target); error != 0)
            return error;
    }
    // Only a followed link's target is put in its real folder; a path that is no link comes back
    // as given.
    if (target != path)
        target = inRealFolder(target);
    return 0;
}

} // namespace quorix::reportdisk
