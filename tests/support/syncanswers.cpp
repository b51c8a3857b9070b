// Preloaded into a test, answers fsync as a file system that cannot sync (EINVAL) or a failing disk
// (EIO) would. QUORIX_SYNC_ANSWER says which, and to what: "file EINVAL", "folder EIO"; unset,
// every sync goes through. The test finds the hook below to look on at each sync of a folder.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

extern "C" {

void (*quorix_on_folder_sync)() = nullptr;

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
}
