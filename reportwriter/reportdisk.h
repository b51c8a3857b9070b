#pragma once

#include <QString>
#ifdef Q_OS_WIN
#include <string>
#endif

// The file system calls a report is written with. Each gives 0, or the system's error.
namespace quorix::reportdisk {

// Where a report at path goes: the path itself, or, where it is a link, the file that the link
// leads to as the system follows it. Each link's target is taken from the link's real folder, so
// that a relative one that climbs with ".." climbs from there; a dangling link leads to the file
// it names. Gives the system's error for too many links.
int resolveLinks(const QString &path, QString &target);

int moveOver(const QString &from, const QString &to);
int removeFile(const QString &path);

// The file's bytes, and after a rename the folder's list of names, go to the disk, so a report
// shown as saved outlives a loss of power. A file system that cannot sync is no failure.
int syncFile(int handle);
int syncFolderOf(const QString &path);

// A name beside the target, of a pattern no one else uses: "<name>.quorix-XXXXXX", where six
// letters or digits are picked at random. Where that would pass the file system's limit of a
// name (mostly 255 bytes; 255 UTF-16 units on Windows), <name> is as much of the target's name as
// fits with "~" and eight hexadecimal digits of a hash of the whole name, which keep long names
// that begin alike apart.
QString nameBeside(const QString &target);

#ifdef Q_OS_WIN
// Keeps a file in use without writing to it, until destroyed, so that removeLeftovers spares it: a
// handle that shares reading, writing and deletion, so that the file may still be written, moved
// or deleted, but that keeps out whoever opens it sharing nothing. Holds nothing where the file
// cannot be opened.
class InUse {
public:
    explicit InUse(const QString &path);
    ~InUse();
    InUse(const InUse &) = delete;
    InUse &operator=(const InUse &) = delete;

private:
    void *m_handle;
};
#else
// The new report beside the target, under a name of nameBeside, in use (locked) from the moment it
// has it until its handle is closed, but for the moment between its creation and its lock. Gives
// its handle and its name, or -1 with errno.
int createBeside(const QString &target, unsigned mode, QString &name);
#endif

// Removes what earlier writes of the report at target left beside it when they were stopped
// before the move: only plain files of exactly its nameBeside pattern with a single name, and of
// these on Windows only those that no program has open (a write keeps its file open, or InUse,
// until after the move); elsewhere only this user's files that no write is using: that no write
// holds its lock on (a program that only reads a file takes none, and keeps what it has read) and
// that are not empty and younger than the patience (createBeside's moment). The lock is asked for
// with the file open for writing, as NFS needs; where the file system keeps no locks, leftovers
// stay. Anything else in the folder stays.
void removeLeftovers(const QString &target);

#ifndef Q_OS_WIN
// A file without a name in the target's folder (O_TMPFILE), so that nothing of it stays if the
// program ends before it is linked in; in use before it has a name. Gives its handle, or -1 with
// errno.
int createUnnamed(const QString &target, unsigned mode);
// Whether createUnnamed's error means the file system or the system cannot make one.
bool makesNoUnnamedFiles(int error);
// Gives the unnamed file a name beside the target, in name.
int linkBeside(int handle, const QString &target, QString &name);
#endif

#ifdef Q_OS_WIN
// The path as Qt's own file calls reach it: whole, in the "\\?\" form that lifts the limit of 260
// characters.
std::wstring nativePath(const QString &path);
#endif

} // namespace quorix::reportdisk
