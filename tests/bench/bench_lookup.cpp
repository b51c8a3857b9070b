// Measures whole lookups in the real window, as the user starts them. First one lookup of a
// large page, watched: the peak memory (VmHWM) above the idle program, and the longest
// stretches in which the window handled no events. Then, unwatched, lookups of a small page and
// of the large page taking turns, each timed from Go to the editor's start. A second process
// serves the pages as the HTTP proxy, so its memory does not count.
//
//   bench_lookup limit [rounds]       a RIPE page of exactly the page-size limit
//   bench_lookup benchmark [rounds]   the ~8 MB benchmark page
//   bench_lookup endless              a page that never ends, as fast as the program takes it:
//                                     only the watched lookup, which fails at the page limit
#include "allocator.h"
#include "frmmain.h"
#include "largeripepage.h"
#include "localhttpserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace quorix;

namespace {

qint64 statusKiB(const char *field) {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Looked up first, with a small page, so that what the first fetch sets up for good is not
// counted as the large page's; then timed next to the large page.
const QByteArray SmallPageAddress = "62.1.1.1"_ba;
const QString LargePageAddress = u"193.0.0.1"_s;

// pageFile is the large page, or "endless".
int serve(const QString &pageFile) {
    test::LocalHttpServer server;
    if (pageFile == u"endless"_s) {
        server.setDefaultResponse(
            test::LocalHttpServer::endless({{"Transfer-Encoding"_ba, "chunked"_ba}}));
    } else {
        QFile file(pageFile);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        server.setDefaultResponse(
            test::LocalHttpServer::page(file.readAll(), "text/html; charset=utf-8"_ba));
    }
    server.respond("searchtext=" + SmallPageAddress,
                   test::LocalHttpServer::page("<pre><b><u>inetnum</u></b>: 62.1.1.0\n</pre>"
                                               "Bold: Object type."_ba));
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// A gap between two turns of the event loop, measured by a timer that wants to run every ms.
struct Gap {
    double wallMs;
    double cpuMs; // of the window's thread; a pause (Sleep) in the gap costs none
    QString status;
};

// What the program took, all its threads together: CPU time and page faults. Steadier than
// the time on the clock on a busy machine.
struct Usage {
    double cpuMs = 0;
    double faults = 0;
};

Usage processUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
    return {ms(usage.ru_utime) + ms(usage.ru_stime), double(usage.ru_minflt + usage.ru_majflt)};
}

double realtimeMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString millisecondsList(const QList<double> &values) {
    QStringList texts;
    for (const double value : values)
        texts.append(QString::number(value, 'f', 0));
    return texts.join(u' ');
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc == 3 && qstrcmp(argv[1], "serve") == 0) {
        QCoreApplication app(argc, argv);
        return serve(QString::fromLocal8Bit(argv[2]));
    }
    tuneAllocator(); // as the program itself does; the server keeps the allocator's defaults
    const QByteArray mode = argc >= 2 ? QByteArray(argv[1]) : QByteArray();
    const bool atLimit = mode == "limit";
    const bool endless = mode == "endless";
    const int rounds = endless ? 0 : argc == 3 ? std::atoi(argv[2]) : 5;
    if ((!atLimit && !endless && mode != "benchmark") || argc > (endless ? 2 : 3) ||
        (!endless && rounds < 1)) {
        std::fprintf(stderr, "usage: bench_lookup limit|benchmark [rounds] | endless\n");
        return 2;
    }

    QTemporaryDir work;
    QFile pageFile(work.filePath(u"page.html"_s));
    qint64 pageBytes = PageFetcher::MaxPageBytes; // what an endless page is measured against
    if (!endless) {
        const QByteArray page =
            (atLimit ? largeRipePage(50'000, PageFetcher::MaxPageBytes) : largeRipePage()).toUtf8();
        if (!pageFile.open(QIODevice::WriteOnly) || pageFile.write(page) != page.size())
            return 1;
        pageFile.close();
        pageBytes = page.size();
    }

    QProcess server;
    server.start(u"/proc/self/exe"_s, {u"serve"_s, endless ? u"endless"_s : pageFile.fileName()});
    if (!server.waitForReadyRead(30000))
        return 1;
    const QByteArray port = server.readLine().trimmed();

    // The editor only writes down when it was started, in ms since the epoch.
    const QString editorLog = work.filePath(u"editor.log"_s);
    QFile editor(work.filePath(u"notepad"_s));
    if (!editor.open(QIODevice::WriteOnly))
        return 1;
    editor.write("#!/bin/sh\necho $(date +%s%N) >> '" + editorLog.toLocal8Bit() + "'\n");
    editor.setPermissions(editor.permissions() | QFileDevice::ExeOwner);
    editor.close();
    qputenv("PATH", work.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    qputenv("HOME", work.path().toLocal8Bit());
    qputenv("http_proxy", "http://127.0.0.1:" + port);
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");

    QApplication app(argc, argv);
    frmMain window;
    window.Form_Load();
    // Waits in the event loop, without spinning, so the profile of a run shows the lookups.
    const auto settle = [] {
        QEventLoop pause;
        QTimer::singleShot(500, &pause, &QEventLoop::quit);
        pause.exec();
    };
    settle();
    const qint64 coldKiB = statusKiB("VmRSS:");

    // Not QApplication::quit(), which would close the window.
    QEventLoop lookupDone;
    QString failure;
    qsizetype editorStarts = 0;
    double editorStartMs = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            failure = box->text();
            box->done(0);
        }
        QFile log(editorLog);
        if (log.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> starts = log.readAll().trimmed().split('\n');
            if (starts.size() == editorStarts) {
                editorStartMs = starts.last().toDouble() / 1e6;
                lookupDone.quit();
            }
        }
        if (!failure.isEmpty())
            lookupDone.quit();
    });
    watch.start(5);
    // From the press of Go to the editor's start, in ms.
    Usage lastUsage;
    const auto lookUp = [&](const QString &address) {
        ++editorStarts;
        window.findChild<QLineEdit *>(u"txtIP"_s)->setText(address);
        const Usage before = processUsage();
        const double pressedMs = realtimeMs();
        window.findChild<QPushButton *>(u"cmdGo"_s)->click();
        lookupDone.exec();
        const Usage after = processUsage();
        lastUsage = {after.cpuMs - before.cpuMs, after.faults - before.faults};
        return editorStartMs - pressedMs;
    };

    lookUp(QString::fromLatin1(SmallPageAddress));
    settle();
    const qint64 idleKiB = statusKiB("VmRSS:");
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    if (clearRefs.open(QIODevice::WriteOnly)) // starts VmHWM afresh from the current size
        clearRefs.write("5");
    clearRefs.close();

    QList<Gap> gaps;
    QMap<QString, qint64> peakByStatus;
    QElapsedTimer wall;
    double lastWall = 0;
    double lastCpu = threadCpuMs();
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double nowWall = wall.nsecsElapsed() / 1e6;
        const double nowCpu = threadCpuMs();
        const QString status = window.findChild<QLabel *>(u"Label2"_s)->text();
        gaps.append({nowWall - lastWall, nowCpu - lastCpu, status});
        peakByStatus[status] = std::max(peakByStatus.value(status), statusKiB("VmRSS:"));
        lastWall = nowWall;
        lastCpu = nowCpu;
    });
    wall.start();
    beat.start(1);
    const double watchedMs = lookUp(LargePageAddress);
    beat.stop();
    const qint64 peakKiB = statusKiB("VmHWM:");
    if (endless) {
        if (!failure.contains(u"larger than"_s)) {
            std::fprintf(stderr, "the endless page did not fail at the limit: %s\n",
                         qPrintable(failure));
            return 1;
        }
        failure.clear();
    }

    QList<double> smallMs, smallCpuMs, smallFaults;
    QList<double> largeMs, largeCpuMs, largeFaults;
    for (int round = 0; round < rounds && failure.isEmpty(); ++round) {
        settle();
        smallMs.append(lookUp(QString::fromLatin1(SmallPageAddress)));
        smallCpuMs.append(lastUsage.cpuMs);
        smallFaults.append(lastUsage.faults);
        settle();
        largeMs.append(lookUp(LargePageAddress));
        largeCpuMs.append(lastUsage.cpuMs);
        largeFaults.append(lastUsage.faults);
    }
    server.kill();
    server.waitForFinished();

    if (!failure.isEmpty()) {
        std::fprintf(stderr, "lookup failed:\n%s\n", qPrintable(failure));
        return 1;
    }
    std::sort(gaps.begin(), gaps.end(),
              [](const Gap &a, const Gap &b) { return a.cpuMs > b.cpuMs; });
    if (endless) {
        std::printf("endless page, stopped at the limit: %lld bytes (%.1f MiB)\n",
                    static_cast<long long>(pageBytes), pageBytes / 1048576.0);
    } else {
        std::printf(
            "page: %lld bytes (%.1f MiB), report %lld bytes\n", static_cast<long long>(pageBytes),
            pageBytes / 1048576.0,
            static_cast<long long>(QFileInfo(work.filePath(LargePageAddress + u".txt"_s)).size()));
        std::printf("whole lookup, Go to editor start, median of %d (each):\n", rounds);
        std::printf("  small page %.0f ms (%s)\n", median(smallMs),
                    qPrintable(millisecondsList(smallMs)));
        std::printf("  large page %.0f ms (%s), %+.0f ms\n", median(largeMs),
                    qPrintable(millisecondsList(largeMs)), median(largeMs) - median(smallMs));
        std::printf("  large page, watched for memory and events: %.0f ms\n", watchedMs);
        std::printf("the program's CPU time (all threads) and page faults per lookup, medians:\n");
        std::printf("  small page %.0f ms, %.0f faults\n", median(smallCpuMs), median(smallFaults));
        std::printf("  large page %.0f ms, %.0f faults\n", median(largeCpuMs), median(largeFaults));
    }
    const auto above = [&](const char *what, qint64 baseKiB) {
        const double bytes = (peakKiB - baseKiB) * 1024.0;
        std::printf("  above the %s: %.1f MiB = %.2f x page\n", what, bytes / 1048576.0,
                    bytes / pageBytes);
    };
    std::printf("memory: idle before any lookup %lld KiB, idle after a small lookup %lld KiB, "
                "peak (VmHWM) %lld KiB\n",
                static_cast<long long>(coldKiB), static_cast<long long>(idleKiB),
                static_cast<long long>(peakKiB));
    above("program idle before any lookup", coldKiB);
    above("program idle after a small lookup", idleKiB);
    for (auto it = peakByStatus.cbegin(); it != peakByStatus.cend(); ++it)
        std::printf("  largest size seen while the status was %s: %lld KiB\n", qPrintable(it.key()),
                    static_cast<long long>(it.value()));
    std::printf("longest stretches without events, by the window thread's own work:\n");
    for (qsizetype i = 0; i < std::min<qsizetype>(5, gaps.size()); ++i)
        std::printf("  %6.1f ms busy, %6.1f ms wall, status %s\n", gaps[i].cpuMs, gaps[i].wallMs,
                    qPrintable(gaps[i].status));
    std::sort(gaps.begin(), gaps.end(),
              [](const Gap &a, const Gap &b) { return a.wallMs > b.wallMs; });
    std::printf("longest stretches without events, by the clock:\n");
    for (qsizetype i = 0; i < std::min<qsizetype>(5, gaps.size()); ++i)
        std::printf("  %6.1f ms wall, %6.1f ms busy, status %s\n", gaps[i].wallMs, gaps[i].cpuMs,
                    qPrintable(gaps[i].status));
    return 0;
}
