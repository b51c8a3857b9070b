#include "reportdisk.h"

#include "patience.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <io.h>
#include <qt_windows.h>
#else
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity NameCase = Qt::CaseInsensitive;
constexpr int TooManyLinks = ERROR_CANT_RESOLVE_FILENAME;

// NTFS, FAT and exFAT alike.
qsizetype nameLimit(const QString &) {
    return 255;
}

qsizetype lengthOf(QStringView name) {
    return name.size();
}

// Windows takes a relative target from the path of the link, ".." by its text, as Qt does.
QString linkTarget(const QString &link) {
    return QFileInfo(link).symLinkTarget();
}
#else
constexpr Qt::CaseSensitivity NameCase = Qt::CaseSensitive;
constexpr int TooManyLinks = ELOOP;

// The file system's own: eCryptfs, for one, takes fewer bytes than most.
qsizetype nameLimit(const QString &folder) {
    const long limit = pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

qsizetype lengthOf(QStringView name) {
    return QFile::encodeName(name.toString()).size();
}

// As the link holds it: the system climbs a relative target's ".." from the link's real folder.
QString linkTarget(const QString &link) {
    char target[PATH_MAX];
    const ssize_t length = readlink(QFile::encodeName(link).constData(), target, sizeof target);
    return length > 0 ? QFile::decodeName(QByteArray(target, length)) : QString();
}
#endif

// The path with its folder as the system finds it, links and ".." resolved; as it is where the
// folder is missing.
QString inRealFolder(const QString &path) {
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.path()).canonicalFilePath();
    return folder.isEmpty() ? path : QDir(folder).filePath(file.fileName());
}

// What the names of the temporary files of a report of that name begin with, in folder.
QString stemOf(const QString &reportName, const QString &folder) {
    const qsizetype room = nameLimit(folder) - Infix.size() - RandomLength;
    if (lengthOf(reportName) <= room)
        return reportName;
    const QString hash =
        u'~' + QString::fromLatin1(
                   QCryptographicHash::hash(reportName.toUtf8(), QCryptographicHash::Sha256)
                       .toHex()
                       .left(HashLength));
    QStringView kept = reportName;
    while (!kept.isEmpty() && lengthOf(kept) + hash.size() > room)
        kept.chop(kept.size() > 1 && kept.back().isLowSurrogate() ? 2 : 1);
    return kept.toString() + hash;
}

bool isLeftoverName(const QString &name, const QString &stem) {
    const QString prefix = stem + Infix;
    return name.startsWith(prefix, NameCase) &&
           isRandomPart(QStringView(name).sliced(prefix.size()));
}

#ifdef Q_OS_WIN
// Open by no one else (no sharing at all), a plain file of one name: then it goes when closed.
void removeIfAbandoned(const QString &path) {
    const HANDLE file = CreateFileW(nativePath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(file, &information) &&
        !(information.dwFileAttributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        information.nNumberOfLinks <= 1) { // Wine counts none
        FILE_DISPOSITION_INFO disposition{TRUE};
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(file);
}

bool isUnsupportedSync(int error) {
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}
#else
// Made by createBeside a moment ago, which is about to lock it; the patience is far longer than
// that moment. A file from the future counts as new.
bool isBeingMade(const struct stat &file) {
    using namespace std::chrono;
    const auto modified = seconds(file.st_mtim.tv_sec) + nanoseconds(file.st_mtim.tv_nsec);
    return file.st_size == 0 &&
           system_clock::now().time_since_epoch() - modified < Patience::AllWaits;
}

// No write holds its lock or is about to, and the name still leads to the file that was looked
// at. Only a plain file is opened, and for writing: NFS gives no exclusive lock otherwise.
void removeIfAbandoned(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat named {};
    if (lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return;
    const int handle =
        open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0)
        return;
    struct stat opened {};
    if (flock(handle, LOCK_EX | LOCK_NB) == 0 && fstat(handle, &opened) == 0 &&
        S_ISREG(opened.st_mode) && opened.st_uid == geteuid() && opened.st_nlink == 1 &&
        !isBeingMade(opened) && lstat(name.constData(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        unlink(name.constData());
    close(handle);
}

// Until the handle is closed, removeLeftovers leaves the file. Waits out another write's clean-up,
// which holds the lock for a moment; where the file system keeps no locks (ENOLCK), the clean-up
// gets none either.
void markInUse(int handle) {
    while (flock(handle, LOCK_EX) != 0 && errno == EINTR) {
    }
}

bool isUnsupportedSync(int error) {
    return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP;
}
#endif

} // namespace

#ifdef Q_OS_WIN
std::wstring nativePath(const QString &path) {
    const std::wstring given = QDir::toNativeSeparators(path).toStdWString();
    if (given.starts_with(LR"(\\?\)") || given.starts_with(LR"(\\.\)"))
        return given;
    std::wstring full(GetFullPathNameW(given.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length = GetFullPathNameW(given.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return given;
    full.resize(length);
    if (full.starts_with(LR"(\\)"))
        return LR"(\\?\UNC\)" + full.substr(2);
    return LR"(\\?\)" + full;
}

// Written through, the new name is on the disk too before the report counts as saved.
int moveOver(const QString &from, const QString &to) {
    return MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : int(GetLastError());
}

int removeFile(const QString &path) {
    return DeleteFileW(nativePath(path).c_str()) ? 0 : int(GetLastError());
}

int syncFile(int handle) {
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(handle))))
        return 0;
    const int error = int(GetLastError());
    return isUnsupportedSync(error) ? 0 : error;
}

// The move wrote through.
int syncFolderOf(const QString &) {
    return 0;
}

InUse::InUse(const QString &path)
    : m_handle(CreateFileW(nativePath(path).c_str(), FILE_READ_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

InUse::~InUse() {
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
}
#else
int moveOver(const QString &from, const QString &to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
               ? 0
               : errno;
}

int removeFile(const QString &path) {
    return unlink(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
}

int syncFile(int handle) {
    return fsync(handle) == 0 || isUnsupportedSync(errno) ? 0 : errno;
}

// A folder that cannot be opened to be read cannot be synced by this user either.
int syncFolderOf(const QString &path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int handle = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return 0;
    const int error = fsync(handle) == 0 || isUnsupportedSync(errno) ? 0 : errno;
    close(handle);
    return error;
}

int createUnnamed(const QString &target, unsigned mode) {
    if (access("/proc/self/fd", X_OK) != 0) {
        errno = ENOENT;
        return -1;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int handle = open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode_t(mode));
    if (handle >= 0)
        markInUse(handle);
    return handle;
}

int createBeside(const QString &target, unsigned mode, QString &name) {
    for (;;) {
        name = nameBeside(target);
        const int handle = open(QFile::encodeName(name).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
        if (handle >= 0) {
            markInUse(handle);
            return handle;
        }
        if (errno != EEXIST) {
            const int error = errno;
            name.clear();
            errno = error;
            return -1;
        }
    }
}

// Old kernels read O_TMPFILE as a folder to write to; some file systems refuse it; without /proc,
// as in some containers, the file could not be linked in unless by a privileged program. A missing
// folder is then told by the named file.
bool makesNoUnnamedFiles(int error) {
    return error == EISDIR || error == EOPNOTSUPP || error == EINVAL || error == ENOENT;
}

int linkBeside(int handle, const QString &target, QString &name) {
    const QByteArray file = "/proc/self/fd/" + QByteArray::number(handle);
    for (;;) {
        name = nameBeside(target);
        if (linkat(AT_FDCWD, file.constData(), AT_FDCWD, QFile::encodeName(name).constData(),
                   AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST) {
            name.clear();
            return errno;
        }
    }
}
#endif

QString nameBeside(const QString &target) {
    static constexpr char Characters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QFileInfo report(target);
    const QString start =
        target.chopped(report.fileName().size()) + stemOf(report.fileName(), report.path()) + Infix;
    QString name;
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
            removeIfAbandoned(folder.filePath(name));
    }
}

int resolveLinks(const QString &path, QString &target) {
    target = path;
    for (int links = 0; QFileInfo(target).isSymbolicLink(); ++links) {
        if (links == MostLinks)
            return TooManyLinks;
        const QString link = inRealFolder(target);
        const QString leadsTo = linkTarget(link);
        target = leadsTo.isEmpty() ? link : QDir(QFileInfo(link).path()).filePath(leadsTo);
    }
    if (target != path)
        target = inRealFolder(target);
    return 0;
}

} // namespace quorix::reportdisk
