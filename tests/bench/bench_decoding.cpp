// Times the decoding of an ~8 MB page in legacy encodings, next to the same text in UTF-8.
#include "pagedecoder.h"

#include <QTest>

using namespace Qt::StringLiterals;

// A data-driven benchmark: each row gives a charset and one line, which decoding() repeats into a
// page.
class BenchDecoding : public QObject {
    Q_OBJECT

private slots:
    void decoding_data();
    void decoding();
};

// One line of a record, repeated to the page's size.
void BenchDecoding::decoding_data() {
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("line");

    // Each legacy-encoded row is followed by a UTF-8 row, so their timings can be read side by
    // side.
    QTest::newRow("GBK") << "gbk"_ba
                         << "<b>descr</b>:   \xb1\xb1\xbe\xa9\xca\xd0\xba\xa3\xb5\xed\xc7\xf8\xd6"
                            "\xd0\xb9\xd8\xb4\xe5\xbf\xc6\xbc\xbc\xd4\xb0\xc7\xf8\xcd\xf8\xc2\xe7"
                            "\xd0\xc5\xcf\xa2\xd6\xd0\xd0\xc4\n"_ba;
    QTest::newRow("UTF-8, the same Chinese")
        << "utf-8"_ba
        << "<b>descr</b>:   \xe5\x8c\x97\xe4\xba\xac\xe5\xb8\x82\xe6\xb5\xb7\xe6\xb7\x80\xe5\x8c"
           "\xba\xe4\xb8\xad\xe5\x85\xb3\xe6\x9d\x91\xe7\xa7\x91\xe6\x8a\x80\xe5\x9b\xad\xe5\x8c"
           "\xba\xe7\xbd\x91\xe7\xbb\x9c\xe4\xbf\xa1\xe6\x81\xaf\xe4\xb8\xad\xe5\xbf\x83\n"_ba;
    QTest::newRow("Shift_JIS")
        << "shift_jis"_ba
        << "<b>descr</b>:   \x93\x8c\x8b\x9e\x93s\x90\xe7\x91\xe3\x93\x63\x8b\xe6\x8a\xdb\x82\xcc"
           "\x93\xe0\x88\xea\x92\x9a\x96\xda\x83l\x83\x62\x83g\x83\x8f\x81[\x83N\x8f\xee\x95\xf1"
           "\x83Z\x83\x93\x83^\x81[\n"_ba;
    QTest::newRow("UTF-8, the same Japanese")
        << "utf-8"_ba
        << "<b>descr</b>:   \xe6\x9d\xb1\xe4\xba\xac\xe9\x83\xbd\xe5\x8d\x83\xe4\xbb\xa3\xe7\x94"
           "\xb0\xe5\x8c\xba\xe4\xb8\xb8\xe3\x81\xae\xe5\x86\x85\xe4\xb8\x80\xe4\xb8\x81\xe7\x9b"
           "\xae\xe3\x83\x8d\xe3\x83\x83\xe3\x83\x88\xe3\x83\xaf\xe3\x83\xbc\xe3\x82\xaf\xe6\x83"
           "\x85\xe5\xa0\xb1\xe3\x82\xbb\xe3\x83\xb3\xe3\x82\xbf\xe3\x83\xbc\n"_ba;
    QTest::newRow("windows-1252")
        << "windows-1252"_ba
        << "<b>descr</b>:   Netzwerkkoordinationszentrum Z\xfcrich, Bahnhofstra\xdf"
           "e 1, Gr\xf6\xdf"
           "e\n"_ba;
    QTest::newRow("UTF-8, the same German")
        << "utf-8"_ba
        << "<b>descr</b>:   Netzwerkkoordinationszentrum Z\xc3\xbcrich, Bahnhofstra\xc3\x9f"
           "e 1, Gr\xc3\xb6\xc3\x9f"
           "e\n"_ba;
}

void BenchDecoding::decoding() {
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, line);
    // The line is repeated a whole number of times, so the page stays at most 8,000,000 bytes; a
    // 100-byte line gives 80,000 copies.
    constexpr qsizetype PageBytes = 8'000'000;
    const QByteArray page = line.repeated(PageBytes / line.size());
    // The charset reaches decodePage through a Content-Type value, as a served page would give it.
    const QByteArray contentType = "text/html; charset="_ba + charset;
    QString text;

    // Only the decode is timed; QBENCHMARK may run it several times, and text keeps the last
    // result.
    QBENCHMARK {
        text = quorix::decodePage(page, contentType);
    }
    // Checked after the timing: no part of the page may have turned into replacement characters.
    QVERIFY(!text.contains(QChar::ReplacementCharacter));
}

// Runs without a GUI application, since decoding needs no widgets.
QTEST_GUILESS_MAIN(BenchDecoding)
#include "bench_decoding.moc"
