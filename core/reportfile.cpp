#include "reportfile.h"

#include "failure.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace quorix {

QString reportPath(const QString &addressText) {
#ifdef Q_OS_WIN
    return u"c:\\"_s + addressText + u".txt"_s;
#else
    return QDir::homePath() + u'/' + addressText + u".txt"_s;
#endif
}

ReportFile::ReportFile()
#ifdef Q_OS_WIN
    : m_encoder(QStringConverter::System)
#else
    : m_encoder(QStringConverter::Utf8)
#endif
{
}

void ReportFile::create(const QString &path) {
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly))
        fail(u"could not be created"_s);
}

void ReportFile::writeLine(QStringView line) {
    const QByteArray bytes = m_encoder.encode(line) + "\r\n";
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
