/*
 * Checks that reportfailure::of turns a Trouble into a Failure: the description names the file
 * with native separators, says which stage failed (created, written or saved) and appends the
 * system's text. For a save held by other programs it adds who holds the file. The failure always
 * keeps the Trouble's own error number.
 */
#include "reportfailure.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorix;
using reportfailure::Stage;
using reportfailure::Trouble;

Q_DECLARE_METATYPE(reportfailure::Trouble)

namespace {

// On Windows Path becomes c:/193.0.0.42.txt and Named turns it back to backslashes, so the rows
// show that the description converts to native separators; elsewhere both keep the text as
// written.
const QString Path = QDir::fromNativeSeparators(u"c:\\193.0.0.42.txt"_s);
const QString Named = QDir::toNativeSeparators(Path);

// Varies only the holders of a failed save. An empty list gives "Another program has the file
// open", while nullopt, as in the first two rows, adds nothing about holders.
Trouble held(std::optional<QStringList> holders) {
    return {Path, Stage::Saved, 5, u"Access is denied."_s, std::move(holders)};
}

} // namespace

class TestReportFailure : public QObject {
    Q_OBJECT

private slots:
    void wordsWhatHappened_data();
    void wordsWhatHappened();
};

void TestReportFailure::wordsWhatHappened_data() {
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<QString>("description");

    QTest::newRow("not created") << Trouble{Path, Stage::Created, 5, u"No such file or directory"_s,
                                            std::nullopt}
                                 << u"The report file "_s + Named +
                                        u" could not be created: No such file or directory"_s;
    QTest::newRow("not written") << Trouble{Path, Stage::Written, 7, u"No space left on device"_s,
                                            std::nullopt}
                                 << u"The report file "_s + Named +
                                        u" could not be written: No space left on device"_s;
    QTest::newRow("not saved, held by no program that Windows can name")
        << held(QStringList{})
        << u"The report file "_s + Named +
               u" could not be saved: Access is denied. Another program has the file open."_s;
    QTest::newRow("held by one program")
        << held(QStringList{u"Notepad"_s})
        << u"The report file "_s + Named +
               u" could not be saved: Access is denied. The file is open in Notepad."_s;
    QTest::newRow("held by two")
        << held(QStringList{u"Notepad"_s, u"Word"_s})
        << u"The report file "_s + Named +
               u" could not be saved: Access is denied. The file is open in Notepad and Word."_s;
    QTest::newRow("held by three")
        << held(QStringList{u"Notepad"_s, u"Word"_s, u"Excel"_s})
        << u"The report file "_s + Named +
               u" could not be saved: Access is denied. The file is open in Notepad, Word and "
               "Excel."_s;
}

// The number stays the error's own, held or not.
void TestReportFailure::wordsWhatHappened() {
    QFETCH(Trouble, trouble);
    QFETCH(QString, description);

    const Failure failure = reportfailure::of(trouble);

    QCOMPARE(failure.description, description);
    QCOMPARE(failure.number, trouble.number);
}

QTEST_GUILESS_MAIN(TestReportFailure)
#include "tst_reportfailure.moc"
