// Times the whole extraction of a large registry page, and sed's tag removal on the same page.
#include "failure.h"
#include "largeripepage.h"
#include "reportoutput.h"
#include "whoisrecord.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorix;

namespace {

// Counts what a report would hold, without touching the disk.
class CountingOutput final : public ReportOutput {
public:
    // create resets the count, so a reused output counts only the latest report.
    void create(const QString &) override { characters = 0; }
    void write(QStringView text) override { characters += text.size(); }
    void close() override {}

    qsizetype characters = 0;
};

class NoReports final : public FailureReporter {
public:
    // Any failure report aborts the run with its text, so a failing extraction cannot pass for a
    // fast one.
    void showFailureReport(const QString &text) override { qFatal("%s", qPrintable(text)); }
};

} // namespace

class BenchExtraction : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void extraction();
    void sedOnTheSamePage();

private:
    QString m_page;
    // Holds page.html for sedOnTheSamePage and is removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

void BenchExtraction::initTestCase() {
    m_page = largeRipePage();
    QFile file(m_dir.filePath(u"page.html"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Written as UTF-8, with its size printed, so sed reads the same page that the extraction is
    // timed on.
    file.write(m_page.toUtf8());
    qInfo("page: %lld bytes", static_cast<long long>(file.size()));
}

void BenchExtraction::extraction() {
    NoReports reporter;
    CountingOutput output;
    QBENCHMARK {
        Operation op(u"doParse"_s, reporter);
        op.run([&] { writeReport(cutRecord(m_page, RIPE), {u"report.txt"_s}, output, op); });
    }
    // Checked once, after all iterations, that the extraction produced some text.
    QVERIFY(output.characters > 0);
}

void BenchExtraction::sedOnTheSamePage() {
    const QString sed = QStandardPaths::findExecutable(u"sed"_s);
    if (sed.isEmpty())
        QSKIP("sed is not installed");
    QProcess process;
    // sed's output is thrown away; only the time of its run over the file counts.
    process.setStandardOutputFile(QProcess::nullDevice());
    QBENCHMARK {
        process.start(sed, {u"s/<[^>]*>//g"_s, m_dir.filePath(u"page.html"_s)});
        QVERIFY(process.waitForFinished(-1));
    }
    QCOMPARE(process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(BenchExtraction)
#include "bench_extraction.moc"
