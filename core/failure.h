#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>
#include <utility>

namespace quorix {

// What went wrong in a statement, as the layer that raised it describes it.
// Statements throw it by value; the operation that runs them reports it.
struct Failure {
    qint32 number = 0;
    QString description;
};

// Numbers of the failures Quorix raises itself; the platform layers supply their own.
namespace FailureNumber {
constexpr qint32 Unexpected = 1001;
constexpr qint32 NoRegistryForAddress = 1002;
constexpr qint32 EditorNotStarted = 1003;
constexpr qint32 BrowserNotStarted = 1004;
constexpr qint32 NoHomeFolder = 1005;
constexpr qint32 PageTooLarge = 1006;
} // namespace FailureNumber

// The five-line text a user sees when an operation fails.
QString failureReportText(const QString &operation, const Failure &failure, int step);

// Shows failure reports to the user; the window shows them in a modal box, tests record them.
class FailureReporter {
public:
    virtual ~FailureReporter() = default;
    virtual void showFailureReport(const QString &reportText) = 0;
};

// One run of a named operation. It remembers the step being executed, and turns any failure
// of the statements it runs into a report of its own, so no operation can let one escape.
class Operation {
public:
    Operation(QString name, FailureReporter &reporter)
        : m_name(std::move(name))
        , m_reporter(reporter) {}

    void at(int step) { m_step = step; }
    int step() const { return m_step; }

    // Runs the statements; gives false when one failed and its report has been shown.
    template<typename Statements> bool run(Statements &&statements) {
        try {
            std::forward<Statements>(statements)();
            return true;
        } catch (const Failure &failure) {
            report(failure);
        } catch (const std::exception &error) {
            report({FailureNumber::Unexpected, QString::fromLocal8Bit(error.what())});
        }
        return false;
    }

private:
    void report(const Failure &failure);

    QString m_name;
    FailureReporter &m_reporter;
    int m_step = 0;
};

} // namespace quorix
