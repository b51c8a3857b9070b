#include "patience.h"

#include <QDir>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace quorix;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

Q_DECLARE_METATYPE(quorix::Occupant)

namespace {

// Time that passes only when a pause lets it: all of the pause, or, as once the application has
// quit and every event loop returns at once, a millisecond of it.
struct TestClock {
    steady_clock::time_point now{};
    milliseconds passedPerPause{-1}; // -1: the time the pause was given

    milliseconds passed() const { return std::chrono::duration_cast<milliseconds>(now - start); }
    Clock clock() {
        return [this] { return now; };
    }
    Pause pause(QList<int> &asked) {
        return [this, &asked](milliseconds time) {
            asked.push_back(int(time.count()));
            now += passedPerPause < milliseconds{0} ? time : passedPerPause;
        };
    }

    const steady_clock::time_point start{};
};

} // namespace

class TestPatience : public QObject {
    Q_OBJECT

private slots:
    void mayPassSoon_data();
    void mayPassSoon();
    void occupant_data();
    void occupant();
    void waits_data();
    void waits();
    void pausesThatReturnAtOnceKeepThePatience_data();
    void pausesThatReturnAtOnceKeepThePatience();
    void attemptsShareThePatience_data();
    void attemptsShareThePatience();
};

void TestPatience::mayPassSoon_data() {
    QTest::addColumn<quint32>("error");
    QTest::addColumn<Occupant>("occupant");
    QTest::addColumn<bool>("mayPass");

    QTest::newRow("sharing violation: the file to move is open")
        << WindowsError::SharingViolation << Occupant::Nothing << true;
    QTest::newRow("sharing violation on an earlier report")
        << WindowsError::SharingViolation << Occupant::WritableFile << true;
    QTest::newRow("lock violation")
        << WindowsError::LockViolation << Occupant::WritableFile << true;
    QTest::newRow("access denied: the earlier report is open")
        << WindowsError::AccessDenied << Occupant::WritableFile << true;
    QTest::newRow("access denied: a read-only earlier report")
        << WindowsError::AccessDenied << Occupant::ReadOnlyFile << false;
    QTest::newRow("access denied: a folder of the report's name")
        << WindowsError::AccessDenied << Occupant::Folder << false;
    QTest::newRow("access denied: the folder refuses a new file")
        << WindowsError::AccessDenied << Occupant::Nothing << false;
    QTest::newRow("disk full") << quint32(112) << Occupant::WritableFile << false;
    QTest::newRow("path not found") << quint32(3) << Occupant::Nothing << false;
}

void TestPatience::mayPassSoon() {
    QFETCH(quint32, error);
    QFETCH(Occupant, occupant);
    QFETCH(bool, mayPass);

    QCOMPARE(quorix::mayPassSoon(error, occupant), mayPass);
}

void TestPatience::occupant_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Occupant>("occupant");

    QTest::newRow("nothing") << u"missing.txt"_s << Occupant::Nothing;
    QTest::newRow("a file") << u"writable.txt"_s << Occupant::WritableFile;
    QTest::newRow("a read-only file") << u"read-only.txt"_s << Occupant::ReadOnlyFile;
    QTest::newRow("a folder") << u"folder"_s << Occupant::Folder;
}

void TestPatience::occupant() {
    QFETCH(QString, name);
    QFETCH(Occupant, occupant);
    QTemporaryDir dir;
    for (const char *file : {"writable.txt", "read-only.txt"}) {
        QFile created(dir.filePath(QString::fromLatin1(file)));
        QVERIFY(created.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::setPermissions(dir.filePath(u"read-only.txt"_s), QFileDevice::ReadOwner));
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
#ifndef Q_OS_WIN
    if (occupant == Occupant::ReadOnlyFile && geteuid() == 0)
        QSKIP("root may write any file");
#endif

    QCOMPARE(occupantAt(dir.filePath(name)), occupant);
}

// Failures that pass after a number of tries, or never (-1).
void TestPatience::waits_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("mayPass");
    QTest::addColumn<QList<int>>("waits");
    QTest::addColumn<int>("result");

    QTest::newRow("success at once") << 0 << true << QList<int>{} << 0;
    QTest::newRow("a refusal that stays") << -1 << false << QList<int>{} << 7;
    QTest::newRow("a hold of three tries") << 3 << true << QList<int>{20, 40, 80} << 0;
    // The last wait ends two seconds after the first try, which is followed by the last try.
    QTest::newRow("a hold that outlasts the patience")
        << -1 << true << QList<int>{20, 40, 80, 160, 320, 640, 740} << 7;
}

void TestPatience::waits() {
    QFETCH(int, failures);
    QFETCH(bool, mayPass);
    QFETCH(QList<int>, waits);
    QFETCH(int, result);
    QList<int> waited;
    int tries = 0;
    TestClock time;
    Patience patience(time.pause(waited), time.clock());

    const int error = patience.attempt([&] { return failures >= 0 && tries++ >= failures ? 0 : 7; },
                                       [&](int error) { return error == 7 && mayPass; });

    QCOMPARE(error, result);
    QCOMPARE(waited, waits);
}

// A hold that passes after some time, or never (-1), while each pause comes back after a
// millisecond.
void TestPatience::pausesThatReturnAtOnceKeepThePatience_data() {
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("triedForMs");
    QTest::addColumn<int>("tries");

    QTest::newRow("a hold of 300 ms passes") << 300 << 0 << 300 << 5;
    QTest::newRow("a hold that outlasts the patience") << -1 << 7 << 2000 << 8;
}

void TestPatience::pausesThatReturnAtOnceKeepThePatience() {
    QFETCH(int, holdMs);
    QFETCH(int, result);
    QFETCH(int, triedForMs);
    QFETCH(int, tries);
    QList<int> asked;
    TestClock time;
    time.passedPerPause = milliseconds{1};
    Patience patience(time.pause(asked), time.clock());
    milliseconds lastTry{};
    int tried = 0;

    const int error = patience.attempt(
        [&] {
            ++tried;
            lastTry = time.passed();
            return holdMs >= 0 && lastTry >= milliseconds{holdMs} ? 0 : 7;
        },
        [](int error) { return error == 7; });

    QCOMPARE(error, result);
    QCOMPARE(int(lastTry.count()), triedForMs);
    // Tried when due (20, 60, 140, 300... ms after the first), not after each early return.
    QCOMPARE(tried, tries);
}

// Two attempts of one patience, as a write's move and then the removal of its new file, each
// failing for a number of tries or for good (-1): the second waits only what the first left.
void TestPatience::attemptsShareThePatience_data() {
    QTest::addColumn<int>("firstFailures");
    QTest::addColumn<int>("secondFailures");
    QTest::addColumn<QList<int>>("secondWaits");

    QTest::newRow("the first outlasted it: the second tries once") << -1 << -1 << QList<int>{};
    // From 140 ms on, tries fall due as for a first attempt, until two seconds after the first try.
    QTest::newRow("the first took 140 ms of it, the second outlasts the rest")
        << 3 << -1 << QList<int>{20, 40, 80, 160, 320, 640, 600};
    QTest::newRow("a second hold that passes within the rest") << 3 << 2 << QList<int>{20, 40};
}

void TestPatience::attemptsShareThePatience() {
    QFETCH(int, firstFailures);
    QFETCH(int, secondFailures);
    QFETCH(QList<int>, secondWaits);
    QList<int> waited;
    TestClock time;
    Patience patience(time.pause(waited), time.clock());
    const auto attempt = [&](int failures) {
        int tries = 0;
        return patience.attempt([&] { return failures >= 0 && tries++ >= failures ? 0 : 7; },
                                [](int error) { return error == 7; });
    };

    attempt(firstFailures);
    waited.clear();
    const int error = attempt(secondFailures);

    QCOMPARE(error, secondFailures < 0 ? 7 : 0);
    QCOMPARE(waited, secondWaits);
}

QTEST_GUILESS_MAIN(TestPatience)
#include "tst_patience.moc"
