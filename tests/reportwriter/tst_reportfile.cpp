/*
 * Tests ReportFile, which creates a report, takes texts and on close puts the new file in place of
 * any earlier report, and reportPlaces, which picks where a report goes. A failure at creation,
 * writing, the last flush, a sync or the move must leave the earlier report as it was, with
 * nothing beside it. A later write removes what a stopped write of the same report left: a file
 * named after the report, then ".quorix-" and six letters or digits. Windows cases wait out other
 * programs' holds through a Patience. Cases needing a small file system or a preloaded shim skip
 * without them.
 */
#include "failure.h"
#include "reportfile.h"
#include "reportplaces.h"
#include "smalldisk.h"
#include "systemerror.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <memory>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace quorix;

// A report's folder: an earlier report of a known text, and what else is in it.
class EarlierReportFolder {
public:
    // The text every EarlierReportFolder's report starts with; finding exactly these bytes after a
    // failed write shows the earlier report was not touched.
    static constexpr QByteArrayView EarlierText = "inetnum: 193.0.0.0 - 193.0.7.255\r\n";

    // If the earlier report cannot be opened it is not made, and every later comparison against
    // EarlierText fails instead of passing on an empty folder.
    explicit EarlierReportFolder(const QString &name = u"193.0.0.42.txt"_s)
        : m_path(m_dir.filePath(name)) {
        QFile earlier(m_path);
        if (earlier.open(QIODevice::WriteOnly))
            earlier.write(EarlierText.data(), EarlierText.size());
    }

    const QString &path() const { return m_path; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // A folder or other unreadable thing at the report's path gives "(unreadable)", so a
    // comparison fails with readable output rather than matching empty bytes.
    QByteArray report() const {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    // Hidden and system entries are listed too, so any temporary or leftover file of a write shows
    // up; an empty list means only the report stands in the folder.
    QStringList besideReport() const {
        QStringList names =
            QDir(m_dir.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        names.removeAll(QFileInfo(m_path).fileName());
        return names;
    }

private:
    // Declared before m_path because the constructor's initializer calls m_dir.filePath, and
    // members are built in declaration order.
    QTemporaryDir m_dir;
    QString m_path;
};

// Pauses for real, counting them.
struct CountingPause {
    // Tests expect zero when a refusal cannot pass, showing that ReportFile failed at once instead
    // of waiting.
    int count = 0;
    Pause pause() {
        return [this](std::chrono::milliseconds time) {
            ++count;
            // Sleeps for real, so a hold kept by another process can end during the pause.
            sleepFor(time);
        };
    }
};

// How a write ends: closed, which puts the report in place, or given up before it is whole.
enum class Ending { Close, GiveUp };

// Writes the texts as the report at path; beforeClose runs between the last write and the end.
// Gives the failure, or none (number 0, no description).
Failure writeCatching(ReportFile &file, const QString &path, const QStringList &texts,
                      const std::function<void()> &beforeClose = {},
                      Ending ending = Ending::Close) {
    // Any Failure thrown by create, a write, beforeClose or close is returned. With GiveUp the
    // file is left unclosed, and what happens to it is decided when the caller's ReportFile is
    // destroyed, not here.
    try {
        file.create(path);
        for (const QString &text : texts)
            file.write(text);
        if (beforeClose)
            beforeClose();
        if (ending == Ending::Close)
            file.close();
    } catch (const Failure &raised) {
        return raised;
    }
    return {};
}

// Uses a ReportFile built with no pause given, for tests that involve no waiting.
Failure writeCatching(const QString &path, const QStringList &texts) {
    ReportFile file;
    return writeCatching(file, path, texts);
}

class TestReportFile : public QObject {
    Q_OBJECT

private slots:
    void reportFileBytes();
    void reportFileReplacesAnEarlierReport();
    void reportFileInAMissingFolderFails();
    void reportThatCannotReachTheDiskLeavesTheEarlierOne_data();
    void reportThatCannotReachTheDiskLeavesTheEarlierOne();
    void reportThatIsNotReplacedLeavesNothingBeside_data();
    void reportThatIsNotReplacedLeavesNothingBeside();
    void reportStoppedAtTheMoveIsClearedByTheNextWrite_data();
    void reportStoppedAtTheMoveIsClearedByTheNextWrite();
    void onlyTheReportsOwnLeftoversGo_data();
    void onlyTheReportsOwnLeftoversGo();
    void reportBeingWrittenIsNoLeftover_data();
    void reportBeingWrittenIsNoLeftover();
    void reportWithAPathOverWindowsLimit();
    void reportWithANameNearTheLimit_data();
    void reportWithANameNearTheLimit();
#ifdef Q_OS_WIN
    void reportPlacesAreTheRootOfDriveCThenDocuments();
    void reportWaitsOutAnotherProgramsHold_data();
    void reportWaitsOutAnotherProgramsHold();
#else
    void reportFileTakesTheRightsOfANewFileOrOfTheEarlierOne_data();
    void reportFileTakesTheRightsOfANewFileOrOfTheEarlierOne();
    void reportFileReplacesWhatALinkLeadsTo_data();
    void reportFileReplacesWhatALinkLeadsTo();
    void reportFileThatCannotGrowGivesTheSystemsReason();
    void reportPathIsInHome_data();
    void reportPathIsInHome();
    void reportPathWithoutAnyHomeIsFailure();
    void reportSyncs_data();
    void reportSyncs();
#endif
};

// Writes add nothing of their own: the three texts arrive back to back, and "\r\n" reaches the
// file unchanged. On Unix the text is stored as UTF-8.
void TestReportFile::reportFileBytes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"193.0.0.1.txt"_s);
    ReportFile file;

    file.create(path);
    file.write(u"descr: Z\u00fcrich \u20ac \u03a9\r\n");
    file.write(u"\r\n\r\n");
    file.write(u"x: y\r\n");
    file.close();

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
#ifdef Q_OS_WIN
    // The ANSI code page, windows-1252 on the machines that test it, which has no omega.
    QCOMPARE(written.readAll(), QByteArray("descr: Z\xfcrich \x80 ?\r\n\r\n\r\nx: y\r\n"));
#else
    QCOMPARE(written.readAll(),
             QByteArray("descr: Z\xc3\xbcrich \xe2\x82\xac \xce\xa9\r\n\r\n\r\nx: y\r\n"));
#endif
}

// The earlier report is longer than the new one, so any of its bytes left after the new text would
// make the exact comparison fail.
void TestReportFile::reportFileReplacesAnEarlierReport() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"1.1.1.1.txt"_s);
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier and much longer report\r\n");
    earlier.close();

    QCOMPARE(writeCatching(path, {u"a: b\r\n"_s}).description, QString());

    QCOMPARE(SmallDisk::readFile(path), QByteArray("a: b\r\n"));
}

// A missing folder fails at creation with QFileDevice::OpenError as the number and the system's
// own text for a missing path, and no report appears.
void TestReportFile::reportFileInAMissingFolderFails() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"missing/1.1.1.1.txt"_s);
#ifdef Q_OS_WIN
    const QString missing = systemErrorText(ERROR_PATH_NOT_FOUND);
#else
    const QString missing = systemErrorText(ENOENT);
#endif

    const Failure failure = writeCatching(path, {u"a: b\r\n"_s});

    QCOMPARE(failure.number, qint32(QFileDevice::OpenError));
    QCOMPARE(failure.description, u"The report file "_s + QDir::toNativeSeparators(path) +
                                      u" could not be created: "_s + missing);
    QVERIFY(!QFile::exists(path));
}

// Each row makes the small file system fail at a different step of the same write, and the
// expected text says at which stage the failure is reported.
void TestReportFile::reportThatCannotReachTheDiskLeavesTheEarlierOne_data() {
    QTest::addColumn<SmallDisk::Trouble>("trouble");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("failure");
#ifdef Q_OS_WIN
    const QString diskFull = systemErrorText(ERROR_DISK_FULL);
#else
    const QString diskFull = systemErrorText(ENOSPC);
#endif
    // 998 characters plus "\r\n" make 1,000-byte lines; 100 of them make 100,000 bytes, so the
    // disk fills while writes are still going on.
    const QString line = QString(998, u'x') + u"\r\n"_s;

    QTest::newRow("creation refused") << SmallDisk::NoFileLeft << QStringList{u"a: b\r\n"_s}
                                      << u"could not be created: "_s + diskFull;
    QTest::newRow("the first write") << SmallDisk::NoByteLeft << QStringList{QString(100'000, u'x')}
                                     << u"could not be written: "_s + diskFull;
    QTest::newRow("a write in the middle of a large report")
        << SmallDisk::SomeBytesLeft << QStringList(100, line)
        << u"could not be written: "_s + diskFull;
    // 1,500 bytes wait in the file's buffer until it is closed.
    QTest::newRow("the last flush of a small report")
        << SmallDisk::NoByteLeft << QStringList(15, QString(98, u'x') + u"\r\n"_s)
        << u"could not be written: "_s + diskFull;
    QTest::newRow("the rename") << SmallDisk::EarlierFileHeld << QStringList{u"a: b\r\n"_s}
                                << u"could not be saved: "_s + SmallDisk::heldFileReason();
}

// SmallDisk writes the earlier report first; cause then sets up the trouble for this path. Room is
// made again right after the write, before the report is read back and the folder listed.
void TestReportFile::reportThatCannotReachTheDiskLeavesTheEarlierOne() {
    QFETCH(SmallDisk::Trouble, trouble);
    QFETCH(QStringList, writes);
    QFETCH(QString, failure);
    SmallDisk disk;
    if (!disk.isThere())
        QSKIP("no small file system of its own: the test's fixture mounts one when run as root");
    const QString path = disk.filePath(u"193.0.0.36.txt"_s);
    const QByteArray earlier = "inetnum: 193.0.0.0 - 193.0.7.255\r\n";
    QVERIFY(disk.writeFile(path, earlier));
    QVERIFY(disk.cause(trouble, path));

    const QString description = writeCatching(path, writes).description;
    disk.makeRoom();

    const QString expected =
        u"The report file "_s + QDir::toNativeSeparators(path) + u' ' + failure;
#ifdef Q_OS_WIN
    // Windows goes on to say who holds the file: Wine's Restart Manager names no program, Windows
    // names this test.
    if (trouble == SmallDisk::EarlierFileHeld) {
        // On Windows a held file's failure goes on to name its holders, so only the beginning of
        // the description is compared.
        QVERIFY2(description.startsWith(expected + u" Another program has the file open."_s) ||
                     description.startsWith(expected + u" The file is open in "_s),
                 qPrintable(description));
    } else
#endif
        QCOMPARE(description, expected);
    // Whatever the step that failed, the earlier report keeps its bytes and no temporary file
    // stays on the disk.
    QCOMPARE(disk.readFile(path), earlier);
    QCOMPARE(disk.leftBeside(path), QStringList());
}

void TestReportFile::reportThatIsNotReplacedLeavesNothingBeside_data() {
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("failure");

    // An empty expected failure matches any description, since every string contains the empty
    // one; giving up throws nothing, so the description is empty.
    QTest::newRow("the report is given up before it is whole") << u"given up"_s << QString();
    QTest::newRow("a folder takes the report's place while it is written")
        << u"folder"_s << u"could not be saved: "_s;
}

// A refusal that will not pass fails at once, without waiting.
void TestReportFile::reportThatIsNotReplacedLeavesNothingBeside() {
    // folderInstead runs after the last write, before close: it replaces the earlier report with a
    // folder holding a file, so the move cannot put the report there.
    QFETCH(QString, trouble);
    QFETCH(QString, failure);
    EarlierReportFolder folder;
    CountingPause pauses;

    const auto folderInstead = [&] {
        QVERIFY(QFile::remove(folder.path()));
        QVERIFY(QDir().mkdir(folder.path()));
        QFile inside(folder.path() + u"/inside"_s);
        QVERIFY(inside.open(QIODevice::WriteOnly));
    };

    const bool givenUp = trouble == u"given up";
    QString description;
    {
        // The ReportFile lives in its own block so its destructor runs, giving up an unclosed
        // write, before the folder is listed.
        ReportFile file(pauses.pause());
        description = writeCatching(file, folder.path(), {u"inetnum: 193.0.0.42\r\n"_s},
                                    givenUp ? std::function<void()>() : folderInstead,
                                    givenUp ? Ending::GiveUp : Ending::Close)
                          .description;
    }

    QVERIFY2(description.contains(failure), qPrintable(description));
    // Only a given-up write still has a report to read; with a folder in its place report() gives
    // "(unreadable)".
    if (trouble == u"given up")
        QCOMPARE(folder.report(), EarlierReportFolder::EarlierText);
    QCOMPARE(folder.besideReport(), QStringList());
    // Neither a give-up nor a folder in the report's place is a refusal that may pass, so no pause
    // is taken.
    QCOMPARE(pauses.count, 0);
}

// The report whose write is stopped, the one written next, and whether what the first left goes.
void TestReportFile::reportStoppedAtTheMoveIsClearedByTheNextWrite_data() {
    QTest::addColumn<QString>("stopped");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("cleared");
    // 244 blanks and the 11 characters of "1.1.1.1.txt" make a name of 255 bytes. alike differs
    // from it only in its 251st byte, so writing alike must leave the other report's leftover
    // alone.
    const QString atTheLimit = QString(244, u' ') + u"1.1.1.1.txt"_s; // 255 bytes
    const QString alike = QString(244, u' ') + u"1.1.1.2.txt"_s;

    QTest::newRow("the same report") << u"193.0.0.42.txt"_s << u"193.0.0.42.txt"_s << true;
    QTest::newRow("the same report, its name at the limit") << atTheLimit << atTheLimit << true;
    QTest::newRow("another report, its name at the limit and beginning alike")
        << atTheLimit << alike << false;
}

// Run again as its own program, the test writes the report there and ends it at the move, as a
// crash, a kill or the end of a session would.
void TestReportFile::reportStoppedAtTheMoveIsClearedByTheNextWrite() {
    // Set only in the child started below. The hook given to setBeforeMove ends the process with
    // _Exit before the move, running no destructors, so the temporary file stays as a crash would
    // leave it.
    if (const QString stopped = qEnvironmentVariable("QUORIX_STOP_AT_MOVE"); !stopped.isEmpty()) {
        ReportFile file;
        file.setBeforeMove([] { std::_Exit(3); });
        file.create(stopped);
        file.write(u"inetnum: 193.0.0.42\r\n");
        file.close();
        QFAIL("the writer went past the move");
    }
    QFETCH(QString, stopped);
    QFETCH(QString, next);
    QFETCH(bool, cleared);
    EarlierReportFolder folder(stopped);
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUORIX_STOP_AT_MOVE"_s, folder.path());
    writer.setProcessEnvironment(environment);
    // Runs this same test program, naming only this slot, so the child goes straight into the
    // branch above with the report's path.
    writer.start(QCoreApplication::applicationFilePath(),
                 {u"reportStoppedAtTheMoveIsClearedByTheNextWrite"_s});
    // Exit code 3 proves the child stopped in the hook; the earlier report is intact and exactly
    // one file, the stopped write's, stands beside it.
    QVERIFY(writer.waitForFinished(30'000));
    QCOMPARE(writer.exitCode(), 3);
    QCOMPARE(folder.report(), EarlierReportFolder::EarlierText);
    const QStringList left = folder.besideReport();
    QCOMPARE(left.size(), 1);

    ReportFile file;
    file.create(folder.filePath(next));
    file.write(u"a: b\r\n");
    file.close();

    QCOMPARE(SmallDisk::readFile(folder.filePath(next)), QByteArray("a: b\r\n"));
    // Once the next write is done the stopped write's file is gone only when both name the same
    // report.
    QCOMPARE(QFileInfo::exists(folder.filePath(left.first())), !cleared);
}

// What stands beside the report of 193.0.0.42 before it is written again, and whether it stays.
void TestReportFile::onlyTheReportsOwnLeftoversGo_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("stays");

    // Each row changes one thing about a leftover's name or what stands under it; only a plain,
    // closed file of this report's name, ".quorix-" and exactly six letters or digits is removed.
    QTest::newRow("what a stopped write left")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"file"_s << false;
    QTest::newRow("another program's save of the report")
        << u"193.0.0.42.txt.AbC123"_s << u"file"_s << true;
    QTest::newRow("another report's leftover")
        << u"193.0.0.43.txt.quorix-AbC123"_s << u"file"_s << true;
    QTest::newRow("one character short") << u"193.0.0.42.txt.quorix-AbC12"_s << u"file"_s << true;
    QTest::newRow("one character more") << u"193.0.0.42.txt.quorix-AbC1234"_s << u"file"_s << true;
    QTest::newRow("not a letter or digit")
        << u"193.0.0.42.txt.quorix-AbC12~"_s << u"file"_s << true;
    QTest::newRow("a folder of the pattern")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"folder"_s << true;
    QTest::newRow("a file of the pattern that a program has open")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"open"_s << true;
#ifdef Q_OS_WIN
    const bool viewed = true; // Windows removes no file that any program has open
#else
    const bool viewed = false; // a reader takes no lock, and keeps what it has read
#endif
    QTest::newRow("a file of the pattern that a viewer has open")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"viewer"_s << viewed;
#ifndef Q_OS_WIN
    // Without unnamed files a write makes its file a moment before it can lock it.
    QTest::newRow("an empty file of the pattern, just made")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"empty"_s << true;
    QTest::newRow("an empty file of the pattern, older than the patience")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"old empty"_s << false;
    QTest::newRow("a link of the pattern")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"link"_s << true;
    QTest::newRow("a file of the pattern with a second name")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"second name"_s << true;
    QTest::newRow("another user's file of the pattern")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"another user's"_s << true;
#endif
}

// Open, on Linux, as a Quorix that is writing it: under its lock.
void TestReportFile::onlyTheReportsOwnLeftoversGo() {
    // For "link" and "second name" the file is made elsewhere and the pattern's name later points
    // to it, as a symbolic link or as a second hard link.
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, stays);
    EarlierReportFolder folder;
    const QString path = folder.filePath(name);
    const QString elsewhere = folder.filePath(u"elsewhere"_s);
    QFile planted(kind == u"link" || kind == u"second name" ? elsewhere : path);
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else {
        QVERIFY(planted.open(QIODevice::WriteOnly));
        // The empty kinds are left empty; "old empty" is dated a minute back, older than the
        // patience, so it no longer counts as a write that has yet to take its lock.
        if (!kind.endsWith(u"empty"))
            planted.write("left\r\n");
        planted.flush();
        if (kind == u"old empty")
            QVERIFY(planted.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60),
                                        QFileDevice::FileModificationTime));
    }
    // The viewer's file is reopened read-only and stays open through the write.
    if (kind == u"viewer") {
        planted.close();
        QVERIFY(planted.open(QIODevice::ReadOnly));
    }
#ifndef Q_OS_WIN
    if (kind == u"open")
        QCOMPARE(flock(planted.handle(), LOCK_EX), 0);
    if (kind == u"link")
        QVERIFY(QFile::link(elsewhere, path));
    if (kind == u"second name")
        QCOMPARE(
            ::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()),
            0);
    if (kind == u"another user's") {
        if (geteuid() != 0)
            QSKIP("needs root, to give a file to another user");
        // Needs root to give the file to another user id.
        QCOMPARE(chown(QFile::encodeName(path).constData(), 3999999, 3999999), 0);
    }
#endif
    // Files of the "open" and "viewer" kinds stay open, with the lock or the read handle, while
    // the report is written.
    if (kind != u"open" && kind != u"viewer")
        planted.close();

    ReportFile file;
    file.create(folder.path());
    file.write(u"a: b\r\n");
    file.close();

    // exists follows a link, so isSymLink is checked as well to count a link that stays.
    QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), stays);
    // Whatever stood beside it, the report itself is always replaced.
    QCOMPARE(folder.report(), QByteArray("a: b\r\n"));
}

// Where another Quorix writes the same report while this one is writing it.
void TestReportFile::reportBeingWrittenIsNoLeftover_data() {
    QTest::addColumn<QString>("stop");

    QTest::newRow("about to move the report in place") << u"move"_s;
#ifndef Q_OS_WIN
    // Only a file system without unnamed files has this moment, and the preloaded shim stops
    // there (tst_reportfile_named, tst_reportfile_noproc).
    QTest::newRow("between the creation of its file and its lock") << u"lock"_s;
#endif
}

// The file being written is no leftover.
void TestReportFile::reportBeingWrittenIsNoLeftover() {
    QFETCH(QString, stop);
    EarlierReportFolder folder;
    // Static so the captureless lambda stored in the shim's plain function pointer can reach it.
    static std::function<void()> writeSecond;
    writeSecond = [&] {
        ReportFile second;
        second.create(folder.path());
        second.write(u"second: report\r\n");
        second.close();
    };
    ReportFile first;
    // The second write runs whole inside the first's close, just before its move; the first's move
    // then puts "first: report" over it, and the second must not have taken the first's file as a
    // leftover.
    if (stop == u"move")
        first.setBeforeMove(writeSecond);
#ifndef Q_OS_WIN
    // The hook is found only when the shim is preloaded; either variable makes the write use a
    // named temporary file, which is what opens a moment between making the file and locking it.
    auto *beforeLock = reinterpret_cast<void (**)()>(dlsym(RTLD_DEFAULT, "quorix_before_lock"));
    const bool named = qEnvironmentVariableIsSet("QUORIX_NO_UNNAMED_FILES") ||
                       qEnvironmentVariableIsSet("QUORIX_NO_PROC");
    if (stop == u"lock") {
        if (!beforeLock || !named)
            QSKIP("needs the shim preloaded, without unnamed files");
        *beforeLock = [] { writeSecond(); };
    }
#endif

    const QString description =
        writeCatching(first, folder.path(), {u"first: report\r\n"_s}).description;

    // Cleared before the folder goes out of scope, so the static holds no lambda referring to it.
    writeSecond = nullptr;
#ifndef Q_OS_WIN
    // The hook is expected to be spent once the write ends; one still set means the write never
    // reached its lock.
    if (stop == u"lock")
        QVERIFY2(!std::exchange(*beforeLock, nullptr), "the write never locked its file");
#endif
    QCOMPARE(description, QString());
    QCOMPARE(folder.report(), QByteArray("first: report\r\n"));
    // Nothing stays beside the report: the second write's file was moved into place and the
    // first's was moved over it.
    QCOMPARE(folder.besideReport(), QStringList());
}

// Over Windows' old limit of 260 characters, which Qt's own calls lift; the move and the deletion
// must reach the files the same way. Elsewhere any path is long.
void TestReportFile::reportWithAPathOverWindowsLimit() {
    QTemporaryDir dir;
    QString deep = dir.path();
    // Each level adds 24 characters, until the folder's path is at least 270 characters long.
    while (deep.size() < 270)
        deep += u"/a folder deep in a tree"_s;
    QVERIFY(QDir().mkpath(deep));
    const QString path = deep + u"/193.0.0.42.txt"_s;

    // The second pass also moves a new file over an existing report at that depth.
    for (const char *text : {"first: report\r\n", "second: report\r\n"}) {
        ReportFile file;
        file.create(path);
        file.write(QString::fromLatin1(text));
        file.close();
        QCOMPARE(SmallDisk::readFile(path), QByteArray(text));
    }
    {
        // Destroyed without close: the report must keep the second text, and the listing shows
        // that the given-up file was removed at the same depth.
        ReportFile givenUp;
        givenUp.create(path);
        givenUp.write(u"given: up\r\n");
    }

    QCOMPARE(SmallDisk::readFile(path), QByteArray("second: report\r\n"));
    QCOMPARE(
        QDir(deep).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        QStringList{u"193.0.0.42.txt"_s});
}

// Names of so many bytes (UTF-8, or UTF-16 units on Windows), made as an address typed after
// blanks makes them; whether the report is written. One too long for any file fails as a plain
// write of it does, once it is to take its name.
void TestReportFile::reportWithANameNearTheLimit_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("writes");
    // An 11-character address after bytes − 11 blanks; 241 bytes gives 230 blanks.
    const auto afterBlanks = [](int bytes) { return QString(bytes - 11, u' ') + u"1.1.1.1.txt"_s; };

    // 241 bytes, with ".quorix-" and six letters or digits added, make 255 bytes, the most a name
    // may have; from 242 bytes on the report must still be written though that temporary name
    // would be too long.
    QTest::newRow("241 bytes: the temporary name just fits") << afterBlanks(241) << true;
    QTest::newRow("242 bytes") << afterBlanks(242) << true;
    QTest::newRow("255 bytes, the most a name may have") << afterBlanks(255) << true;
    QTest::newRow("256 bytes, too long for any file") << afterBlanks(256) << false;
#ifndef Q_OS_WIN
    // Counted in bytes. Windows counts UTF-16 units, where these names are far from the limit.
    QTest::newRow("255 bytes of two-byte letters")
        << u"x"_s + QString(125, u'\u00e9') + u".txt"_s << true;
    // "xyz", 62 four-byte characters (248 bytes) and ".txt" make 255 bytes.
    QTest::newRow("255 bytes of four-byte characters")
        << u"xyz"_s + u"\U0001F600"_s.repeated(62) + u".txt"_s << true;
#endif
}

void TestReportFile::reportWithANameNearTheLimit() {
    QFETCH(QString, name);
    QFETCH(bool, writes);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);

    // The second replaces the first.
    for (const char *text : {"first: report\r\n", "second: report\r\n"}) {
        const QString description = writeCatching(path, {QString::fromLatin1(text)}).description;
        if (writes) {
            QCOMPARE(description, QString());
            QCOMPARE(SmallDisk::readFile(path), QByteArray(text));
        } else {
            // A plain open of the same path gives the system's reason, which the failure must end
            // with, reported at the saving stage.
            QFile plain(path);
            QVERIFY(!plain.open(QIODevice::WriteOnly));
            QVERIFY2(description.endsWith(u" could not be saved: "_s + plain.errorString()),
                     qPrintable(description));
        }
    }

    // Either the report alone or nothing stands in the folder: no temporary file is left by the
    // writes or the failures.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             writes ? QStringList{name} : QStringList());
}

#ifdef Q_OS_WIN
// The first place is the root of drive C, then Documents; the leading blank of the address is kept
// in both names.
void TestReportFile::reportPlacesAreTheRootOfDriveCThenDocuments() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(reportPlaces(u" 61.1.1.1"_s),
             QStringList({u"c:\\ 61.1.1.1.txt"_s,
                          QDir::toNativeSeparators(documents + u"/ 61.1.1.1.txt"_s)}));
}

// What another program holds, for how long (ms); the failure, if any, with Wine's error for the
// hold. Windows gives the same errors: access denied for a file to be replaced, a sharing
// violation for one to be moved.
void TestReportFile::reportWaitsOutAnotherProgramsHold_data() {
    QTest::addColumn<QString>("held");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<QString>("failure");
    // Longer than all of the patience's waits together, so the hold outlasts it.
    const int longerThanThePatience = 3000;

    QTest::newRow("the earlier report, held for half a second") << u"earlier"_s << 500 << QString();
    QTest::newRow("the earlier report, held longer than the patience")
        << u"earlier"_s << longerThanThePatience
        << u"could not be saved: "_s + systemErrorText(ERROR_ACCESS_DENIED);
    QTest::newRow("the new report, held for half a second") << u"new"_s << 500 << QString();
    QTest::newRow("the new report, held longer than the patience")
        << u"new"_s << longerThanThePatience
        << u"could not be saved: "_s + systemErrorText(ERROR_SHARING_VIOLATION);
    // With the earlier report read-only nothing is held, and the write fails at creation without
    // waiting.
    QTest::newRow("a read-only earlier report")
        << u"none"_s << 0 << u"could not be created: Existing file "_s;
}

void TestReportFile::reportWaitsOutAnotherProgramsHold() {
    QFETCH(QString, held);
    QFETCH(int, milliseconds);
    QFETCH(QString, failure);
    EarlierReportFolder folder;
    if (held == u"none")
        QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner));
    CountingPause pauses;
    QProcess holder;
    const QByteArray written = "inetnum: 193.0.0.42\r\n";

    // Runs after the last write, before close: the new report exists beside the earlier one. The
    // helper named by QUORIX_HOLD_FILE opens the path for the given milliseconds and prints "held"
    // once it has it.
    const auto hold = [&] {
        if (held == u"none")
            return;
        // The new report is open for writing, so it is held sharing writing too.
        const QString path =
            held == u"earlier" ? folder.path() : folder.filePath(folder.besideReport().value(0));
        holder.start(qEnvironmentVariable("QUORIX_HOLD_FILE"),
                     {QDir::toNativeSeparators(path), QString::number(milliseconds),
                      held == u"earlier" ? u"read"_s : u"read-write"_s});
        QVERIFY(holder.waitForReadyRead(10'000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    };

    QString description;
    {
        ReportFile file(pauses.pause());
        description =
            writeCatching(file, folder.path(), {QString::fromLatin1(written)}, hold).description;
    }
    // Waits for the holder to let go before the folder is checked and cleaned.
    holder.waitForFinished(10'000);

    if (failure.isEmpty()) {
        QCOMPARE(description, QString());
        QCOMPARE(folder.report(), written);
        // A pause shows the hold was still on when the report was first to take its place, so the
        // success came from waiting.
        QVERIFY2(pauses.count > 0, "the hold was over before the report replaced the earlier one");
    } else {
        QVERIFY2(description.contains(u"193.0.0.42.txt "_s + failure), qPrintable(description));
        QCOMPARE(folder.report(), EarlierReportFolder::EarlierText);
    }
    // Wine's Restart Manager names no program; Windows names the holder.
    if (milliseconds > Patience::AllWaits.count())
        QVERIFY2(description.endsWith(u". Another program has the file open."_s) ||
                     description.contains(u". The file is open in "_s),
                 qPrintable(description));
    // One patience for the move and the removal of the new report after it: 20, 40 ... 640 ms,
    // then the rest of two seconds. A new report held past it stays for the next write.
    QVERIFY2(pauses.count <= 7, qPrintable(QString::number(pauses.count)));
    // A new report held past the patience is left beside the earlier one; the next write of the
    // same report clears it as a leftover.
    if (held == u"new" && !failure.isEmpty()) {
        QCOMPARE(folder.besideReport().size(), 1);
        ReportFile next;
        next.create(folder.path());
        next.close();
    }
    QCOMPARE(folder.besideReport(), QStringList());
    if (held == u"none")
        QCOMPARE(pauses.count, 0);
    // Gives write permission back, so the temporary folder can be removed.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
#else
void TestReportFile::reportFileThatCannotGrowGivesTheSystemsReason() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"1.1.1.1.txt"_s);
    // A file size limit fails the writes as a full disk does, with a reason of its own.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &oldLimit) == 0);
    rlimit small = oldLimit;
    // 4096 bytes is far below the 100 texts of 1,000 characters.
    small.rlim_cur = 4096;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);

    const QString description =
        writeCatching(path, QStringList(100, QString(1000, u'x'))).description;

    // Restored before the checks, so a failing check, which returns at once, leaves the limit and
    // the signal handler as they were.
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY2(description.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))),
             qPrintable(description));
    // No earlier report existed, and the failed one was not put in place.
    QVERIFY(!QFile::exists(path));
}

// The rights of a report a user made with the umask of 022.
void TestReportFile::reportFileTakesTheRightsOfANewFileOrOfTheEarlierOne_data() {
    QTest::addColumn<int>("earlierMode"); // 0 for none
    QTest::addColumn<int>("mode");

    // A new file gets 0666 masked by 022, 0644; one that replaces an earlier report keeps 0640
    // although the umask would allow 0644.
    QTest::newRow("a new report") << 0 << 0644;
    QTest::newRow("one that replaces an earlier report") << 0640 << 0640;
}

void TestReportFile::reportFileTakesTheRightsOfANewFileOrOfTheEarlierOne() {
    QFETCH(int, earlierMode);
    QFETCH(int, mode);
    EarlierReportFolder folder;
    if (earlierMode == 0)
        QVERIFY(QFile::remove(folder.path()));
    else
        QCOMPARE(chmod(QFile::encodeName(folder.path()).constData(), mode_t(earlierMode)), 0);
    // Set only for the write and restored before the mode is read.
    const mode_t oldMask = umask(022);

    ReportFile file;
    file.create(folder.path());
    file.close();

    umask(oldMask);
    struct stat status {};
    QCOMPARE(stat(QFile::encodeName(folder.path()).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 0777), mode);
}

// The links in a home folder reached through a link ("where>what": where the link is, from the top
// folder, and what it holds, "@" standing for the top folder), and the file the report replaces
// or makes, none when it fails.
void TestReportFile::reportFileReplacesWhatALinkLeadsTo_data() {
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<QString>("failure");

    // "@" is replaced by the temporary top folder, giving an absolute target.
    QTest::newRow("an absolute link") << QStringList{u"real/home/r.txt>@/real/shared/r.txt"_s}
                                      << u"real/shared/r.txt"_s << QString();
    QTest::newRow("a link to a file beside it")
        << QStringList{u"real/home/r.txt>other.txt"_s} << u"real/home/other.txt"_s << QString();
    // The system climbs from the link's real folder; the link's path would climb to shared/r.txt.
    QTest::newRow("a relative link that climbs")
        << QStringList{u"real/home/r.txt>../shared/r.txt"_s} << u"real/shared/r.txt"_s << QString();
    QTest::newRow("a dangling link that climbs")
        << QStringList{u"real/home/r.txt>../shared/new.txt"_s} << u"real/shared/new.txt"_s
        << QString();
    QTest::newRow("a link to a link that climbs back")
        << QStringList{u"real/home/r.txt>../shared/link.txt"_s,
                       u"real/shared/link.txt>../home/other.txt"_s}
        << u"real/home/other.txt"_s << QString();
    QTest::newRow("a target that goes down a linked folder, then up")
        << QStringList{u"real/home/down>../shared/deep"_s, u"real/home/r.txt>down/../r.txt"_s}
        << u"real/shared/r.txt"_s << QString();
    // The system finds the second link in its real folder, through the linked one, and climbs
    // from there; from the path as the first link gives it, ".." would lead to home/other.txt.
    QTest::newRow("a link reached through a linked folder, whose target climbs")
        << QStringList{u"real/home/down>../shared/deep"_s, u"real/home/r.txt>down/link.txt"_s,
                       u"real/shared/deep/link.txt>../other.txt"_s}
        << u"real/shared/other.txt"_s << QString();
    // A link to itself makes the system give up with ELOOP.
    QTest::newRow("a loop") << QStringList{u"real/home/r.txt>r.txt"_s} << QString()
                            << u"could not be created: "_s + systemErrorText(ELOOP);
    // A trailing slash makes the system look for a folder, and it refuses the path.
    QTest::newRow("a link to a file, with a trailing slash")
        << QStringList{u"real/home/r.txt>other.txt/"_s} << QString()
        << u"could not be created: "_s + systemErrorText(ENOTDIR);
    QTest::newRow("a link to a missing file, with a trailing slash")
        << QStringList{u"real/home/r.txt>new.txt/"_s} << QString()
        << u"could not be created: "_s + systemErrorText(EISDIR);
    // Checked by the literal text, not by a system error text.
    QTest::newRow("a link to a folder, with a trailing slash")
        << QStringList{u"real/home/r.txt>../shared/deep/"_s} << QString()
        << u"could not be created: Filename refers to a directory"_s;
}

// Every other file keeps its text, its own name, and every link stays.
void TestReportFile::reportFileReplacesWhatALinkLeadsTo() {
    // home is a link to real/home and the report is written as home/r.txt; the top-level
    // shared/r.txt is what a climb from the link's own path, rather than its real folder, would
    // reach.
    QFETCH(QStringList, links);
    QFETCH(QString, replaced);
    QFETCH(QString, failure);
    QTemporaryDir top;
    const QDir folder(top.path());
    const QStringList files{u"real/home/other.txt"_s, u"real/shared/r.txt"_s, u"shared/r.txt"_s};
    for (const char *made : {"real/home", "real/shared/deep", "shared"})
        QVERIFY(folder.mkpath(QString::fromLatin1(made)));
    for (const QString &name : files)
        QVERIFY(SmallDisk::writeFile(folder.filePath(name), name.toUtf8()));
    // Every file, the home link and each link must be found afterwards, and the replaced file too
    // when the write makes it new.
    QStringList expected = files + QStringList{u"home"_s};
    QVERIFY(QFile::link(u"real/home"_s, folder.filePath(u"home"_s)));
    for (const QString &link : links) {
        const QString where = link.section(u'>', 0, 0);
        QVERIFY(
            QFile::link(link.section(u'>', 1).replace(u'@', top.path()), folder.filePath(where)));
        expected.append(where);
    }
    if (!replaced.isEmpty() && !expected.contains(replaced))
        expected.append(replaced);

    const QString description =
        writeCatching(folder.filePath(u"home/r.txt"_s), {u"a: b\r\n"_s}).description;

    if (failure.isEmpty())
        QCOMPARE(description, QString());
    else
        QVERIFY2(description.endsWith(u"r.txt "_s + failure), qPrintable(description));
    for (const QString &name : files)
        QCOMPARE(SmallDisk::readFile(folder.filePath(name)),
                 name == replaced ? QByteArray("a: b\r\n") : name.toUtf8());
    if (!replaced.isEmpty())
        QCOMPARE(SmallDisk::readFile(folder.filePath(replaced)), QByteArray("a: b\r\n"));
    for (const QString &link : links)
        QVERIFY(QFileInfo(folder.filePath(link.section(u'>', 0, 0))).isSymLink());
    // Walks the whole tree; folders are skipped but links to them count. Comparing sorted lists
    // shows no file was added, renamed or left behind.
    QStringList found;
    for (QDirIterator entries(top.path(),
                              QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                              QDirIterator::Subdirectories);
         entries.hasNext();) {
        const QFileInfo entry(entries.next());
        if (!entry.isDir() || entry.isSymLink())
            found.append(folder.relativeFilePath(entry.filePath()));
    }
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
}

void TestReportFile::reportPathIsInHome_data() {
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("place");
    const QString name = u" 193.0.0.1.txt"_s;

    // Removed when this function returns; the rows keep only its path.
    QTemporaryDir home;
    QTest::newRow("HOME") << home.path().toLocal8Bit() << home.path() + u'/' + name;
    // A trailing slash in HOME must not give a doubled slash in the report's place.
    QTest::newRow("HOME with a trailing slash")
        << home.path().toLocal8Bit() + '/' << home.path() + u'/' + name;
    QTest::newRow("HOME is the root folder") << QByteArray("/") << u'/' + name;
    // Only when the account has a non-empty home folder is there a row for HOME being unset.
    const passwd *account = getpwuid(getuid());
    if (account && account->pw_dir && *account->pw_dir)
        QTest::newRow("HOME unset: the account's home folder")
            << QByteArray()
            << QDir(QDir::cleanPath(QFile::decodeName(account->pw_dir))).filePath(name);
}

void TestReportFile::reportPathIsInHome() {
    QFETCH(QByteArray, home);
    QFETCH(QString, place);
    const QByteArray oldHome = qgetenv("HOME");
    if (home.isNull())
        qunsetenv("HOME");
    else
        qputenv("HOME", home);

    const QStringList places = reportPlaces(u" 193.0.0.1"_s);

    qputenv("HOME", oldHome);
    QCOMPARE(places, QStringList{place});
}

// Needs root, to become a user without an account entry in a child process.
void TestReportFile::reportPathWithoutAnyHomeIsFailure() {
    constexpr uid_t NoAccount = 3999999;
    if (getuid() != 0 || getpwuid(NoAccount))
        QSKIP("needs root and a user id without an account");
    // The child alone becomes the user without an account, leaving the test process root.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        int status = 1;
        if (setuid(NoAccount) == 0 && unsetenv("HOME") == 0) {
            try {
                reportPlaces(u"193.0.0.1"_s);
            } catch (const Failure &failure) {
                // Exit status 0 only for the NoHomeFolder failure, 2 for any other; if
                // reportPlaces returns or the user cannot be changed, it stays 1.
                status = failure.number == FailureNumber::NoHomeFolder ? 0 : 2;
            }
        }
        // _exit, so the child runs none of the exit handlers of the copy of the test process.
        _exit(status);
    }
    int status = -1;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

// How the preloaded shim answers the report's syncs (tst_reportfile_syncs).
void TestReportFile::reportSyncs_data() {
    // The answer, handed to the shim in QUORIX_SYNC_ANSWER, names the sync to answer, the file's
    // or the folder's, and the error to give it.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("replaced");
    const QString ioError = systemErrorText(EIO);

    // EINVAL, a sync the file system cannot do, is passed over; EIO fails the write.
    QTest::newRow("every sync goes through") << QByteArray() << QString() << true;
    QTest::newRow("a file system that cannot sync a file")
        << QByteArray("file EINVAL") << QString() << true;
    QTest::newRow("a file system that cannot sync a folder")
        << QByteArray("folder EINVAL") << QString() << true;
    QTest::newRow("a disk that fails the file's sync")
        << QByteArray("file EIO") << u"could not be written: "_s + ioError << false;
    // The new report is in place, but may not outlive a loss of power.
    QTest::newRow("a disk that fails the folder's sync")
        << QByteArray("folder EIO") << u"could not be saved: "_s + ioError << true;
}

void TestReportFile::reportSyncs() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, failure);
    QFETCH(bool, replaced);
    auto *onFolderSync =
        reinterpret_cast<void (**)()>(dlsym(RTLD_DEFAULT, "quorix_on_folder_sync"));
    if (!onFolderSync)
        QSKIP("needs the file system shim preloaded, as tst_reportfile_syncs runs it");
    EarlierReportFolder folder;
    // Static so the captureless lambda stored in the shim's hook can reach the folder and keep
    // what it read.
    static const EarlierReportFolder *watched = nullptr;
    static QByteArray reportAtFolderSync;
    watched = &folder;
    // The hook records the report's bytes when the folder is synced, showing whether the move came
    // before that sync.
    reportAtFolderSync.clear();
    *onFolderSync = [] { reportAtFolderSync = watched->report(); };
    if (!answer.isEmpty())
        qputenv("QUORIX_SYNC_ANSWER", answer);
    const QByteArray written = "inetnum: 193.0.0.42\r\n";

    const QString description =
        writeCatching(folder.path(), {QString::fromLatin1(written)}).description;

    qunsetenv("QUORIX_SYNC_ANSWER");
    *onFolderSync = nullptr;
    if (failure.isEmpty())
        QCOMPARE(description, QString());
    else
        QVERIFY2(description.endsWith(u"193.0.0.42.txt "_s + failure), qPrintable(description));
    // A failed folder sync leaves the new report in place yet still fails; a failed file sync
    // leaves the earlier report.
    QCOMPARE(folder.report(), replaced ? written : EarlierReportFolder::EarlierText.toByteArray());
    QCOMPARE(folder.besideReport(), QStringList());
    // By the folder's sync the new bytes already stand at the report's name.
    if (replaced)
        QCOMPARE(reportAtFolderSync, written);
}
#endif

QTEST_GUILESS_MAIN(TestReportFile)
#include "tst_reportfile.moc"
