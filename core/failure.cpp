#include "failure.h"

using namespace Qt::StringLiterals;

namespace quorix {

QString failureReportText(const QString &operation, const Failure &failure, int step) {
    return u"Error in : Quorix.frmMain."_s + operation + u"\r\n\r\nError Number : "_s +
           QString::number(failure.number) + u"\r\nError Description : "_s + failure.description +
           u"\r\nOn line : "_s + QString::number(step);
}

void Operation::report(const Failure &failure) {
    m_reporter.showFailureReport(failureReportText(m_name, failure, m_step));
}

} // namespace quorix
