// Preloaded into a test, answers as a file system would that cannot sync (EINVAL), or a failing
// disk (EIO), or a file system without unnamed files (O_TMPFILE: EOPNOTSUPP), or as NFS locks.
// QUORIX_SYNC_ANSWER says which syncs fail, and how: "file EINVAL", "folder EIO"; unset, every
// sync goes through. QUORIX_NO_UNNAMED_FILES set, no unnamed file is made. QUORIX_NO_PROC set,
// /proc is not there, as in some containers. QUORIX_LOCKS_NEED_WRITING set, an exclusive flock
// needs a file open for writing, as on NFS, which turns it into a POSIX lock. The test finds the
// hooks below to look on at each sync of a folder, and to step in before the next lock.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using Open = int (*)(const char *, int, ...);

bool refused(int flags) {
    return (flags & O_TMPFILE) == O_TMPFILE && std::getenv("QUORIX_NO_UNNAMED_FILES");
}

mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

int openThrough(const char *name, const char *path, int flags, mode_t mode) {
    if (refused(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return reinterpret_cast<Open>(dlsym(RTLD_NEXT, name))(path, flags, mode);
}

} // namespace

extern "C" {

void (*quorix_on_folder_sync)() = nullptr;
// Runs once, at the next flock, before it is taken.
void (*quorix_before_lock)() = nullptr;

int open(const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openThrough("open", path, flags, mode);
}

int open64(const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openThrough("open64", path, flags, mode);
}

int fsync(int handle) {
    struct stat status {};
    const bool folder = fstat(handle, &status) == 0 && S_ISDIR(status.st_mode);
    if (folder && quorix_on_folder_sync)
        quorix_on_folder_sync();
    if (const char *answer = std::getenv("QUORIX_SYNC_ANSWER")) {
        const char *kind = folder ? "folder " : "file ";
        if (std::strncmp(answer, kind, std::strlen(kind)) == 0) {
            errno = std::strcmp(answer + std::strlen(kind), "EIO") == 0 ? EIO : EINVAL;
            return -1;
        }
    }
    static const auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return next(handle);
}

int flock(int handle, int operation) {
    if (const auto hook = std::exchange(quorix_before_lock, nullptr))
        hook();
    if ((operation & LOCK_EX) && std::getenv("QUORIX_LOCKS_NEED_WRITING") &&
        (fcntl(handle, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    static const auto next = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
    return next(handle, operation);
}

int access(const char *path, int mode) {
    if (std::getenv("QUORIX_NO_PROC") && std::strncmp(path, "/proc/", 6) == 0) {
        errno = ENOENT;
        return -1;
    }
    static const auto next =
        reinterpret_cast<int (*)(const char *, int)>(dlsym(RTLD_NEXT, "access"));
    return next(path, mode);
}
}
