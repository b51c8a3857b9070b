#include "reportfile.h"

#include "failure.h"
#include "systemerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <QStandardPaths>
#include <io.h>
#include <qt_windows.h>
#include <string>
#else
#include <QStringEncoder>
#include <cerrno>
#include <cstdio>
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

// Windows keeps a file's rights in an access list inherited from its folder, which permissions of
// its own would replace. Elsewhere a new report gets the rights a new file gets, and one that
// replaces another is its owner's alone until it takes over the earlier one's.
#ifdef Q_OS_WIN
bool openNew(QFile &file, bool) {
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}
#else
bool openNew(QFile &file, bool replacing) {
    using P = QFileDevice::Permission;
    const QFileDevice::Permissions rights = replacing
                                                ? P::ReadOwner | P::WriteOwner
                                                : P::ReadOwner | P::WriteOwner | P::ReadGroup |
                                                      P::WriteGroup | P::ReadOther | P::WriteOther;
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, rights);
}
#endif

// Each gives 0, or the system's error.
#ifdef Q_OS_WIN
std::wstring nativePath(const QString &path) {
    return QDir::toNativeSeparators(path).toStdWString();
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
#else
int moveOver(const QString &from, const QString &to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
               ? 0
               : errno;
}

int removeFile(const QString &path) {
    return unlink(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
}
#endif

// A link stays: the report replaces the file it leads to.
QString followLinks(const QString &path) {
    QFileInfo file(path);
    for (int depth = 0; depth < 128 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.isSymLink() ? path : file.filePath();
}

// A name no file has beside the target, as a QSaveFile names its file: "<name>.XXXXXX".
QString nameBeside(const QString &target) {
    static constexpr char Characters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name;
    do {
        name = target + u'.';
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(Characters[QRandomGenerator::global()->bounded(62)]);
    } while (QFileInfo::exists(name));
    return name;
}

// The words of a QSaveFile, translated as its own.
QString saveFileText(const char *text) {
    return QCoreApplication::translate("QSaveFile", text);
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

ReportFile::~ReportFile() {
    discard();
}

void ReportFile::create(const QString &path) {
    m_path = path;
    const QFileInfo earlier(path);
    if (earlier.exists() && !earlier.isWritable())
        fail(u"could not be created"_s, QFileDevice::WriteError,
             saveFileText("Existing file %1 is not writable").arg(path));
    if (earlier.isDir())
        fail(u"could not be created"_s, QFileDevice::WriteError,
             saveFileText("Filename refers to a directory"));
    m_target = followLinks(path);
    m_file.setFileName(nameBeside(m_target));
    if (!openNew(m_file, earlier.exists()))
        fail(u"could not be created"_s, m_file.error(), m_file.errorString());
    m_pending = true;
    if (earlier.exists())
        m_file.setPermissions(earlier.permissions());
}

// A write that fails when the file's buffer goes to disk leaves only "Unknown error" in
// errorString(); the system still holds its reason.
void ReportFile::write(QStringView text) {
    encode(text, m_bytes);
    clearSystemError();
    if (m_file.write(m_bytes) != m_bytes.size())
        fail(u"could not be written"_s, m_file.error(), reasonOfLastFailure());
}

// The new report goes in place of the earlier one only once its last bytes are on the disk.
void ReportFile::close() {
    clearSystemError();
    if (!m_file.flush() || !syncToDisk(m_file))
        fail(u"could not be written"_s, m_file.error(), reasonOfLastFailure());
    m_file.close();
    const QString from = m_file.fileName();
    const int error = m_patience.attempt([&] { return moveOver(from, m_target); },
                                         [&](int error) { return isBriefHold(error, m_target); });
    if (error != 0)
        fail(u"could not be saved"_s, QFileDevice::RenameError, systemErrorText(error));
    m_pending = false;
}

QString ReportFile::reasonOfLastFailure() const {
    const int error = lastSystemError();
    return error != 0 ? systemErrorText(error) : m_file.errorString();
}

void ReportFile::fail(const QString &what, int number, const QString &reason) {
    discard();
    throw Failure{number, u"The report file "_s + QDir::toNativeSeparators(m_path) + u' ' + what +
                              u": "_s + reason};
}

void ReportFile::discard() {
    if (!std::exchange(m_pending, false))
        return;
    m_file.close();
    const QString name = m_file.fileName();
    m_patience.attempt([&] { return removeFile(name); },
                       [&](int error) { return isBriefHold(error, name); });
}

} // namespace quorix
