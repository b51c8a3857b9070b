/*
 * Checks that quorix::decodePage turns a page's bytes into text using the charset the Content-Type
 * header declares, then a meta tag within the first 1024 bytes, then a check for valid UTF-8, and
 * finally windows-1252. A label nobody knows passes the choice on to the next source. Each row
 * gives the body, the header value and the expected text. The last rows build bodies just over
 * PageDecoder::SliceBytes, so decoding must cross slice borders.
 */
#include "pagedecoder.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestPageDecoder : public QObject {
    Q_OBJECT

private slots:
    void decodesByDeclaredOrDetectedCharset_data();
    void decodesByDeclaredOrDetectedCharset();
};

void TestPageDecoder::decodesByDeclaredOrDetectedCharset_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("expected");

    // cp1252Quoted contains bytes that are not valid UTF-8, so without a declared charset it must
    // fall back to windows-1252.
    const QByteArray utf8Cafe = "caf\xc3\xa9"_ba;
    const QByteArray cp1252Quoted = "\x93"
                                    "caf\xe9\x94 \x80"_ba;
    const QString quoted = u"\u201ccaf\u00e9\u201d \u20ac"_s;
    const QByteArray koi8Hello = "\xf0\xd2\xc9\xd7\xc5\xd4"_ba;
    const QString hello = u"\u041f\u0440\u0438\u0432\u0435\u0442"_s;

    QTest::newRow("header utf-8") << utf8Cafe << "text/html; charset=utf-8"_ba << u"caf\u00e9"_s;
    QTest::newRow("header quoted, upper case")
        << koi8Hello << "text/html;CHARSET=\"KOI8-R\""_ba << hello;
    QTest::newRow("header windows-1252")
        << cp1252Quoted << "text/html; charset=windows-1252"_ba << quoted;
    // This row and the next two expect ISO-8859-1, Latin1 and us-ascii labels all to decode as
    // windows-1252, which gives the same quoted text.
    QTest::newRow("header ISO-8859-1 read as windows-1252")
        << cp1252Quoted << "text/html; charset=ISO-8859-1"_ba << quoted;
    QTest::newRow("header latin1 read as windows-1252")
        << cp1252Quoted << "text/html; charset=Latin1"_ba << quoted;
    QTest::newRow("header us-ascii read as windows-1252")
        << cp1252Quoted << "text/html; charset=us-ascii"_ba << quoted;
    // The header's charset wins, and the meta tag itself comes out as ordinary text.
    QTest::newRow("header wins over meta")
        << "<meta charset=\"koi8-r\">"_ba + utf8Cafe << "text/html; charset=utf-8"_ba
        << u"<meta charset=\"koi8-r\">caf\u00e9"_s;
    QTest::newRow("unknown header label falls to meta")
        << "<meta charset=koi8-r>"_ba + koi8Hello << "text/html; charset=no-such-thing"_ba
        << u"<meta charset=koi8-r>"_s + hello;

    QTest::newRow("meta charset") << "<head><meta charset=\"koi8-r\"></head>"_ba + koi8Hello
                                  << "text/html"_ba
                                  << u"<head><meta charset=\"koi8-r\"></head>"_s + hello;
    const QByteArray httpEquiv =
        "<META HTTP-EQUIV='Content-Type' CONTENT='text/html; CHARSET=ISO-8859-1'>"_ba;
    QTest::newRow("meta http-equiv, upper case, latin1 as windows-1252")
        << httpEquiv + cp1252Quoted << QByteArray() << QString::fromLatin1(httpEquiv) + quoted;
    // An unknown meta label is skipped, and the body is then tested as UTF-8.
    QTest::newRow("unknown meta label falls to utf-8 check")
        << "<meta charset=\"no-such-thing\">"_ba + utf8Cafe << "text/html"_ba
        << u"<meta charset=\"no-such-thing\">caf\u00e9"_s;
    const QByteArray padding(1100, ' ');
    // With 1100 bytes of padding the meta tag lies past the scanned 1024 bytes, so the body gets
    // the fallback decoding, written here with fromLatin1.
    QTest::newRow("meta after the first 1024 bytes is not seen")
        << padding + "<meta charset=\"koi8-r\">"_ba + koi8Hello << "text/html"_ba
        << QString::fromLatin1(padding) + u"<meta charset=\"koi8-r\">"_s +
               QString::fromLatin1(koi8Hello);

    QTest::newRow("undeclared valid utf-8") << utf8Cafe << "text/html"_ba << u"caf\u00e9"_s;
    QTest::newRow("undeclared, not utf-8, as windows-1252")
        << cp1252Quoted << QByteArray() << quoted;
    // An empty body with no header decodes to an empty string.
    QTest::newRow("empty") << QByteArray() << QByteArray() << QString();

    // Longer pages are decoded a slice at a time.
    const qsizetype slice = quorix::PageDecoder::SliceBytes;
    // filler is one byte short of a slice, so a two-byte sequence placed after it sits at offsets
    // SliceBytes-1 and SliceBytes, straddling the first border.
    const QByteArray filler(slice - 1, 'a');
    QTest::newRow("utf-8 character across slices")
        << filler + utf8Cafe.right(2) + filler << QByteArray()
        << QString::fromLatin1(filler) + u'\u00e9' + QString::fromLatin1(filler);
    // Invalid UTF-8 that appears only in the second slice still sends the whole page to
    // windows-1252, so each valid UTF-8 pair in the first slice comes out as two characters.
    QTest::newRow("not utf-8 only in the second slice, all as windows-1252")
        << filler + utf8Cafe + filler + cp1252Quoted << QByteArray()
        << QString::fromLatin1(filler) + u"caf\u00c3\u00a9"_s + QString::fromLatin1(filler) +
               quoted;
    // A character of a declared two-byte charset that is split across the border must still decode
    // as one character.
    QTest::newRow("declared multi-byte charset across slices")
        << filler + "\x82\xa0"_ba
        << "text/html; charset=shift_jis"_ba << QString::fromLatin1(filler) + u'\u3042';
}

void TestPageDecoder::decodesByDeclaredOrDetectedCharset() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, expected);

    // An empty contentType stands for a response without a Content-Type header.
    QCOMPARE(quorix::decodePage(body, contentType), expected);
}

QTEST_GUILESS_MAIN(TestPageDecoder)
#include "tst_pagedecoder.moc"
