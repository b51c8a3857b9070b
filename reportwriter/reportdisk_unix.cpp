#include "reportdisk.h"

#include "patience.h"
#include "reportdisk_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorix::reportdisk {

namespace {

QByteArray encoded(const QString &path) {
    return QFile::encodeName(path);
}

bool isUnsupportedSync(int error) {
    return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP;
}

// A link's target that names a folder, which the system then looks for: one that ends in a slash,
// "." or "..".
bool namesAFolder(QStringView target) {
    const QStringView last = target.sliced(target.lastIndexOf(u'/') + 1);
    return last.isEmpty() || last == u"." || last == u"..";
}

// What the system answers when the report's path leads to the path of a folder: a file is not a
// folder; a folder cannot be written as a file, nor can a missing name be created as a folder's.
// Only where a folder on the way is missing does the path just not exist.
int folderPathRefusal(const QString &path) {
    struct stat found {};
    if (stat(encoded(path).constData(), &found) == 0)
        return S_ISDIR(found.st_mode) ? EISDIR : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    QString named = path;
    while (named.size() > 1 && named.endsWith(u'/'))
        named.chop(1);
    return namesAFolder(named) || !QFileInfo(QFileInfo(named).path()).isDir() ? ENOENT : EISDIR;
}

// Made a moment ago by a write that is about to lock it (createBeside); the patience is far
// longer than that moment. A time ahead of the clock (a clock set back since) reads as new too:
// a file is rather kept than taken from a write.
bool isBeingMade(const struct stat &file) {
    using namespace std::chrono;
    const auto modified = seconds(file.st_mtim.tv_sec) + nanoseconds(file.st_mtim.tv_nsec);
    return file.st_size == 0 &&
           system_clock::now().time_since_epoch() - modified < Patience::AllWaits;
}

// A plain file of this user's with no other name, which removing this name removes whole.
bool isOwnSingleFile(const struct stat &file) {
    return S_ISREG(file.st_mode) && file.st_uid == geteuid() && file.st_nlink == 1;
}

// The name leads to the very file that was opened: it was not replaced meanwhile.
bool stillNamed(const QByteArray &name, const struct stat &opened) {
    struct stat named {};
    return lstat(name.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

// A write keeps its file locked until after its move; the lock is taken without waiting, so a
// file a write holds is passed over.
bool takeLock(int handle) {
    return flock(handle, LOCK_EX | LOCK_NB) == 0;
}

// Until the handle is closed, removeLeftovers leaves the file. Waits out another write's clean-up,
// which holds the lock for a moment; where the file system keeps no locks (ENOLCK), the clean-up
// gets none either.
void markInUse(int handle) {
    while (flock(handle, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Without /proc, as in some containers, an unnamed file could be linked in only by a privileged
// program: then it is not made.
int createUnnamed(const QString &target, mode_t mode, int &handle) {
    if (access("/proc/self/fd", X_OK) != 0)
        return ENOENT;
    const QByteArray folder = encoded(QFileInfo(target).absolutePath());
    handle = open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (handle < 0)
        return errno;
    markInUse(handle);
    return 0;
}

// Old kernels read O_TMPFILE as a folder to write to; some file systems refuse it; without /proc
// none is made. A missing folder is then told by the named file.
bool makesNoUnnamedFiles(int error) {
    return error == EISDIR || error == EOPNOTSUPP || error == EINVAL || error == ENOENT;
}

// The new file under a name of nameBeside, in use (locked) from the moment it has it until its
// handle is closed, but for the moment between its creation and its lock.
int createBeside(const QString &target, mode_t mode, int &handle, QString &name) {
    for (;;) {
        name = nameBeside(target);
        handle = open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (handle >= 0) {
            markInUse(handle);
            return 0;
        }
        if (errno != EEXIST) {
            name.clear();
            return errno;
        }
    }
}

} // namespace

namespace platform {

Qt::CaseSensitivity nameCase() {
    return Qt::CaseSensitive;
}

// The file system's own: eCryptfs, for one, takes fewer bytes than most.
qsizetype nameLimit(const QString &folder) {
    const long limit = pathconf(encoded(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

qsizetype lengthOf(QStringView name) {
    return QFile::encodeName(name.toString()).size();
}

int tooManyLinks() {
    return ELOOP;
}

// The target as the link holds it, joined to the link's path as it is, uncleaned: the system
// climbs a relative target's ".." from the link's real folder, which it finds itself.
int followLink(QString &path) {
    char target[PATH_MAX];
    const ssize_t length = readlink(encoded(path).constData(), target, sizeof target);
    if (length < 0)
        return errno;
    const QString held = QFile::decodeName(QByteArray(target, length));
    path = QDir(QFileInfo(path).path()).filePath(held);
    return namesAFolder(held) ? folderPathRefusal(path) : 0;
}

// Only a plain file is opened, and for writing: NFS gives no exclusive lock otherwise.
void removeIfAbandoned(const QString &path) {
    const QByteArray name = encoded(path);
    struct stat named {};
    if (lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return;
    const int handle =
        open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0)
        return;
    struct stat opened {};
    if (takeLock(handle) && fstat(handle, &opened) == 0 && isOwnSingleFile(opened) &&
        !isBeingMade(opened) && stillNamed(name, opened))
        unlink(name.constData());
    close(handle);
}

} // namespace platform

int createNew(const QString &target, bool replacing, int &handle, QString &name) {
    const mode_t mode = replacing ? 0600 : 0666;
    name.clear();
    const int error = createUnnamed(target, mode, handle);
    if (error != 0 && makesNoUnnamedFiles(error))
        return createBeside(target, mode, handle, name);
    return error;
}

void takeRights(int handle, const QString &earlier) {
    struct stat rights {};
    if (stat(encoded(earlier).constData(), &rights) == 0)
        fchmod(handle, rights.st_mode & 0777);
}

int nameNew(int handle, const QString &target, QString &name) {
    if (!name.isEmpty())
        return 0;
    const QByteArray file = "/proc/self/fd/" + QByteArray::number(handle);
    for (;;) {
        name = nameBeside(target);
        if (linkat(AT_FDCWD, file.constData(), AT_FDCWD, encoded(name).constData(),
                   AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST) {
            name.clear();
            return errno;
        }
    }
}

int writeAll(int handle, QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const ssize_t written = ::write(handle, bytes.data(), size_t(bytes.size()));
        if (written < 0 && errno != EINTR)
            return errno;
        bytes = bytes.sliced(std::max<ssize_t>(written, 0));
    }
    return 0;
}

void closeFile(int handle) {
    ::close(handle);
}

int syncFile(int handle) {
    return fsync(handle) == 0 || isUnsupportedSync(errno) ? 0 : errno;
}

// A folder that cannot be opened to be read cannot be synced by this user either.
int syncFolderOf(const QString &path) {
    const QByteArray folder = encoded(QFileInfo(path).absolutePath());
    const int handle = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return 0;
    const int error = fsync(handle) == 0 || isUnsupportedSync(errno) ? 0 : errno;
    close(handle);
    return error;
}

int moveOver(const QString &from, const QString &to) {
    return std::rename(encoded(from).constData(), encoded(to).constData()) == 0 ? 0 : errno;
}

int removeFile(const QString &path) {
    return unlink(encoded(path).constData()) == 0 ? 0 : errno;
}

} // namespace quorix::reportdisk
