#pragma once

#include <QByteArrayView>
#include <QString>

// The file system calls a report is written with, the same on each system, which has a file of
// its own (reportdisk_unix.cpp, reportdisk_win.cpp). Each gives 0, or the system's error number
// (errno; GetLastError() on Windows), which systemErrorText() words.
namespace quorix::reportdisk {

// Where a report at path goes: the path itself, or, where it is a link, the file that the link
// leads to as the system follows it. Each link's target is taken from the link's real folder, so
// that a relative one that climbs with ".." climbs from there; a dangling link leads to the file
// it names. Gives the system's error for too many links, and, where a link's target names a
// folder (a trailing slash), the error the system gives when it opens such a path to write a
// file.
int resolveLinks(const QString &path, QString &target);

// A new file beside the target, for the report to be written into: gives its handle (a C
// runtime file descriptor) and its name. On Linux it has no name until
// nameNew() where the file system allows. From its creation until its handle is closed the file
// is in use, and removeLeftovers() spares it. It takes the rights of a new file, or, when it is
// replacing an earlier report, is its owner's alone until takeRights() gives it the earlier one's.
int createNew(const QString &target, bool replacing, int &handle, QString &name);
// Windows keeps a file's rights in an access list inherited from its folder, which rights of its
// own would replace: there the new file keeps what it got.
void takeRights(int handle, const QString &earlier);

// Gives a new file that has no name yet (name empty) its name beside the target, in name.
int nameNew(int handle, const QString &target, QString &name);

// All of the bytes, however many calls the system takes for them. Its own calls give the
// system's reason for a failure, where a C runtime's would not (on a full disk Wine's takes what
// fits and then says EINVAL) and Qt's, once a buffer fails, says "Unknown error".
int writeAll(int handle, QByteArrayView bytes);
void closeFile(int handle);

// The file's bytes, and after a rename the folder's list of names, go to the disk, so a report
// shown as saved outlives a loss of power. A file system that cannot sync is no failure.
int syncFile(int handle);
int syncFolderOf(const QString &path);

// Both work on the new file while its handle is still open, which keeps it in use until after
// its move or removal: POSIX systems move and delete open files, and on Windows createNew() opens
// it sharing its deletion.
int moveOver(const QString &from, const QString &to);
int removeFile(const QString &path);

// A name beside the target, of a pattern no one else uses: "<name>.quorix-XXXXXX", where six
// letters or digits are picked at random. Where that would pass the file system's limit of a
// name (mostly 255 bytes; 255 UTF-16 units on Windows), <name> is as much of the target's name as
// fits with "~" and eight hexadecimal digits of a hash of the whole name, which keep long names
// that begin alike apart.
QString nameBeside(const QString &target);

// Removes what earlier writes of the report at target left beside it when they were stopped
// before the move: only plain files of exactly its nameBeside pattern with a single name, and of
// these on Windows only those that no program has open (a write keeps its file open until after
// the move); elsewhere only this user's files that no write is using: that no write holds its
// lock on (a program that only reads a file takes none, and keeps what it has read) and that are
// not empty and younger than the patience (the moment between a named file's creation and its
// lock). The lock is asked for with the file open for writing, as NFS needs; where the file
// system keeps no locks, leftovers stay. Anything else in the folder stays.
void removeLeftovers(const QString &target);

} // namespace quorix::reportdisk
