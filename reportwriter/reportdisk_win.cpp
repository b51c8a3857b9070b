#include "reportdisk.h"

#include "nativepath_win.h"
#include "reportdisk_p.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <qt_windows.h>

namespace quorix {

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

namespace reportdisk {

namespace {

bool isUnsupportedSync(int error) {
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

} // namespace

namespace platform {

Qt::CaseSensitivity nameCase() {
    return Qt::CaseInsensitive;
}

// NTFS, FAT and exFAT alike.
qsizetype nameLimit(const QString &) {
    return 255;
}

qsizetype lengthOf(QStringView name) {
    return name.size();
}

int tooManyLinks() {
    return ERROR_CANT_RESOLVE_FILENAME;
}

// Windows climbs a relative target's ".." by its text, from the link's real folder, while
// QFileInfo::symLinkTarget() climbs from the folder as the link's path names it: the link is
// found in its real folder first.
int followLink(QString &path) {
    const QString link = inRealFolder(path);
    const QString target = QFileInfo(link).symLinkTarget();
    path = target.isEmpty() ? link : target;
    return 0;
}

// Opening a file sharing nothing succeeds only while no other handle has it open, and a write
// keeps its file open until after its move. Marked for deletion on this handle, the file goes
// when the handle is closed, and no one can open it meanwhile.
void removeIfAbandoned(const QString &path) {
    const HANDLE file = CreateFileW(nativePath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool plainFile =
        GetFileInformationByHandle(file, &information) &&
        !(information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    const bool singleName = information.nNumberOfLinks <= 1; // Wine counts none
    if (plainFile && singleName) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(file);
}

} // namespace platform

// Shared as Qt shares a file it writes (reading and writing), and deletion too, so that the file
// can be moved or removed while this handle keeps it in use.
int createNew(const QString &target, bool, int &handle, QString &name) {
    for (;;) {
        name = nameBeside(target);
        const HANDLE file = CreateFileW(nativePath(name).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const int error = int(GetLastError());
            if (error == ERROR_FILE_EXISTS)
                continue;
            name.clear();
            return error;
        }
        handle = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
        if (handle >= 0)
            return 0;
        CloseHandle(file);
        DeleteFileW(nativePath(name).c_str());
        name.clear();
        return ERROR_TOO_MANY_OPEN_FILES;
    }
}

void takeRights(int, const QString &) {}

// Made with its name.
int nameNew(int, const QString &, QString &) {
    return 0;
}

int writeAll(int handle, QByteArrayView bytes) {
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
    while (!bytes.isEmpty()) {
        DWORD written = 0;
        const auto size = DWORD(std::min<qsizetype>(bytes.size(), MAXDWORD));
        if (!WriteFile(file, bytes.data(), size, &written, nullptr))
            return int(GetLastError());
        bytes = bytes.sliced(written);
    }
    return 0;
}

void closeFile(int handle) {
    _close(handle);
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

} // namespace reportdisk

} // namespace quorix
