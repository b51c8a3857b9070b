#include "desktop.h"

#include "failure.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace quorix {

void openWebAddress(const QString &address) {
    if (!QDesktopServices::openUrl(QUrl(address)))
        throw Failure{FailureNumber::BrowserNotStarted,
                      u"No web browser could be started for %1"_s.arg(address)};
}

void openInTextEditor(const QString &path) {
    // The editor gets the path as its one argument, never through a shell.
    const QString notepad = QStandardPaths::findExecutable(u"notepad"_s);
    const bool started = notepad.isEmpty() ? QDesktopServices::openUrl(QUrl::fromLocalFile(path))
                                           : QProcess::startDetached(notepad, {path});
    if (!started)
        throw Failure{
            FailureNumber::EditorNotStarted,
            u"No text editor could be started for %1"_s.arg(QDir::toNativeSeparators(path))};
}

} // namespace quorix
