#include "reportfile.h"

#include "failure.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace Qt::StringLiterals;

namespace quorix {

QString reportPath(const QString &addressText) {
#ifdef Q_OS_WIN
    return u"c:\\"_s + addressText + u".txt"_s;
#else
    return QDir::homePath() + u'/' + addressText + u".txt"_s;
#endif
}

namespace {

#ifdef Q_OS_WIN
// The ANSI code page. A character it lacks becomes the code page's replacement, never a
// look-alike letter, which Windows would pick by default. A UTF-8 code page takes no flags.
QByteArray encoded(QStringView line) {
    const auto *text = reinterpret_cast<const wchar_t *>(line.utf16());
    const int length = int(line.size());
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int size = WideCharToMultiByte(CP_ACP, flags, text, length, nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, flags, text, length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}
#else
QByteArray encoded(QStringView line) {
    return line.toUtf8();
}
#endif

} // namespace

void ReportFile::create(const QString &path) {
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly))
        fail(u"could not be created"_s);
}

void ReportFile::writeLine(QStringView line) {
    const QByteArray bytes = encoded(line) + "\r\n";
    if (m_file.write(bytes) != bytes.size())
        fail(u"could not be written"_s);
}

void ReportFile::close() {
    if (!m_file.commit())
        fail(u"could not be saved"_s);
}

void ReportFile::fail(const QString &what) const {
    throw Failure{m_file.error(), u"The report file "_s +
                                      QDir::toNativeSeparators(m_file.fileName()) + u' ' + what +
                                      u": "_s + m_file.errorString()};
}

} // namespace quorix
