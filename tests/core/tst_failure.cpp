#include "failure.h"
#include "recordingreporter.h"

#include <QTest>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quorix;

class TestFailure : public QObject {
    Q_OBJECT

private slots:
    void reportText_data();
    void reportText();
    void failingStatementIsReportedWithItsStep();
    void statementsAfterAFailureDoNotRun();
    void standardExceptionIsReported();
    void successReportsNothing();
};

void TestFailure::reportText_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("text");

    QTest::newRow("positive number")
        << u"cmdGo_Click"_s << 5 << 430
        << u"Error in : Quorix.frmMain.cmdGo_Click\r\n\r\nError Number : 5\r\n"
           "Error Description : broken\r\nOn line : 430"_s;
    QTest::newRow("negative number")
        << u"setStatus"_s << -2147221504 << 10
        << u"Error in : Quorix.frmMain.setStatus\r\n\r\nError Number : -2147221504\r\n"
           "Error Description : broken\r\nOn line : 10"_s;
}

void TestFailure::reportText() {
    QFETCH(QString, operation);
    QFETCH(qint32, number);
    QFETCH(int, step);
    QFETCH(QString, text);

    QCOMPARE(failureReportText(operation, {number, u"broken"_s}, step), text);
}

void TestFailure::failingStatementIsReportedWithItsStep() {
    RecordingReporter reporter;
    Operation op(u"doParse"_s, reporter);

    const bool ok = op.run([&] {
        op.at(160);
        op.at(220);
        throw Failure{5, u"disk full"_s};
    });

    QVERIFY(!ok);
    QCOMPARE(reporter.reports,
             QStringList{failureReportText(u"doParse"_s, {5, u"disk full"_s}, 220)});
}

void TestFailure::statementsAfterAFailureDoNotRun() {
    RecordingReporter reporter;
    Operation op(u"Form_Load"_s, reporter);
    const auto navigate = [](const QString &address) {
        if (address.isEmpty())
            throw Failure{1, u"no address"_s};
    };
    bool laterStatementRan = false;

    op.run([&] {
        op.at(30);
        navigate({});
        op.at(40);
        laterStatementRan = true;
    });

    QVERIFY(!laterStatementRan);
    QCOMPARE(reporter.reports,
             QStringList{failureReportText(u"Form_Load"_s, {1, u"no address"_s}, 30)});
}

void TestFailure::standardExceptionIsReported() {
    RecordingReporter reporter;
    Operation op(u"StartDoc"_s, reporter);

    const bool ok = op.run([&] {
        op.at(10);
        throw std::runtime_error("no such thing");
    });

    QVERIFY(!ok);
    QCOMPARE(reporter.reports,
             QStringList{failureReportText(u"StartDoc"_s,
                                           {FailureNumber::Unexpected, u"no such thing"_s}, 10)});
}

void TestFailure::successReportsNothing() {
    RecordingReporter reporter;
    Operation op(u"CenterMe"_s, reporter);

    QVERIFY(op.run([&] { op.at(20); }));
    QVERIFY(reporter.reports.isEmpty());
}

QTEST_APPLESS_MAIN(TestFailure)
#include "tst_failure.moc"
