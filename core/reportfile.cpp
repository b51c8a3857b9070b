#include "reportfile.h"

#include "failure.h"
#include "systemerror.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <QStandardPaths>
#include <io.h>
#include <qt_windows.h>
#else
#include <QStringEncoder>
#include <pwd.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

#ifndef Q_OS_WIN
// Where a login would start: HOME, or else the home folder of the user's account entry.
QString homeFolder() {
    if (const QByteArray home = qgetenv("HOME"); !home.isEmpty())
        return QDir::cleanPath(QFile::decodeName(home));
    if (const passwd *account = getpwuid(getuid()); account && account->pw_dir && *account->pw_dir)
        return QDir::cleanPath(QFile::decodeName(account->pw_dir));
    throw Failure{FailureNumber::NoHomeFolder,
                  u"The report file has no folder: HOME is not set, and the user account "
                  "has no home folder."_s};
}
#endif

#ifdef Q_OS_WIN
// The ANSI code page. A character it lacks becomes the code page's replacement, never a
// look-alike letter, which Windows would pick by default. A UTF-8 code page takes no flags.
void encode(QStringView text, QByteArray &bytes) {
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int length = int(text.size());
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    bytes.resize(WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, nullptr, nullptr));
    WideCharToMultiByte(CP_ACP, flags, wide, length, bytes.data(), int(bytes.size()), nullptr,
                        nullptr);
}
#else
// Stateless: a lone surrogate becomes a replacement, as in toUtf8(), instead of waiting for
// a next write.
void encode(QStringView text, QByteArray &bytes) {
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    bytes.resize(utf8.requiredSpace(text.size()));
    bytes.truncate(utf8.appendToBuffer(bytes.data(), text) - bytes.constData());
}
#endif

bool syncToDisk(QFileDevice &file) {
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
#else
    return fsync(file.handle()) == 0;
#endif
}

} // namespace

QStringList reportPlaces(const QString &addressText) {
    const QString name = addressText + u".txt"_s;
#ifdef Q_OS_WIN
    QStringList places{u"c:\\"_s + name};
    if (const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        !documents.isEmpty())
        places.append(QDir::toNativeSeparators(documents + u'/' + name));
    return places;
#else
    return {homeFolder() + u'/' + name};
#endif
}

void ReportFile::create(const QString &path) {
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly))
        fail(u"could not be created"_s);
}

// A write that fails when the file's buffer goes to disk leaves only "Unknown error" in
// errorString(); the system still holds its reason.
void ReportFile::write(QStringView text) {
    encode(text, m_bytes);
    clearSystemError();
    if (m_file.write(m_bytes) != m_bytes.size())
        fail(u"could not be written"_s, lastSystemError());
}

// commit() alone ignores a failed last flush and a failed sync, and would put a report whose
// end never reached the disk in place of the earlier one.
void ReportFile::close() {
    clearSystemError();
    if (!m_file.flush() || !syncToDisk(m_file))
        fail(u"could not be written"_s, lastSystemError());
    if (!m_file.commit())
        fail(u"could not be saved"_s);
}

void ReportFile::fail(const QString &what, int systemError) const {
    const QString reason = systemError != 0 ? systemErrorText(systemError) : m_file.errorString();
    throw Failure{m_file.error(), u"The report file "_s +
                                      QDir::toNativeSeparators(m_file.fileName()) + u' ' + what +
                                      u": "_s + reason};
}

} // namespace quorix
