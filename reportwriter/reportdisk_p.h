#pragma once

#include <QString>
#include <QStringView>

// What reportdisk.cpp, which works the same on each system, asks of each system's own file.
namespace quorix::reportdisk {

// The path with its folder as the system finds it, links and ".." resolved; as it is where the
// folder is missing.
QString inRealFolder(const QString &path);

namespace platform {

// Whether names that differ only in letter case name the same file.
Qt::CaseSensitivity nameCase();
// The most a name in folder may hold, and a name's length as counted against it.
qsizetype nameLimit(const QString &folder);
qsizetype lengthOf(QStringView name);
// The system's error for a chain of more links than it follows.
int tooManyLinks();
// Replaces the link at path with the path it leads to, as the system follows it.
int followLink(QString &path);
// Removes a leftover at path, unless a write may still be using it (removeLeftovers).
void removeIfAbandoned(const QString &path);

} // namespace platform

} // namespace quorix::reportdisk
