#include "pagedecoder.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quorix::decodePage;

namespace {

enum class Declared { Header, Meta };

// Whether this system decodes the encoding a label names. Wine has no code page for gb18030
// and ISO-2022-JP, which Windows has.
bool systemDecodes(const QByteArray &label) {
    const quorix::Encoding *encoding = quorix::encodingForLabel(label);
    return encoding && quorix::TextDecoder(*encoding).isValid();
}

} // namespace

Q_DECLARE_METATYPE(Declared)

class TestPageDecoder : public QObject {
    Q_OBJECT

private slots:
    void decodesEveryEncoding_data();
    void decodesEveryEncoding();
    void multiByteCharacterAcrossSlices_data();
    void multiByteCharacterAcrossSlices();
    void picksTheEncodingAsABrowserDoes_data();
    void picksTheEncodingAsABrowserDoes();
};

void TestPageDecoder::decodesEveryEncoding_data() {
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<Declared>("declared");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    using enum Declared;
    QTest::newRow("UTF-8") << "unicode-1-1-utf-8"_ba << Header
                           << "descr: Z\xc3\xbcrich \xe2\x82\xac"_ba
                           << u"descr: Z\u00fcrich \u20ac"_s;
    QTest::newRow("IBM866") << "cp866"_ba << Meta << "descr: \x8c\xae\xe1\xaa\xa2\xa0"_ba
                            << u"descr: \u041c\u043e\u0441\u043a\u0432\u0430"_s;
    QTest::newRow("ISO-8859-2") << "latin2"_ba << Header << "descr: \xa3\xf3\x64\xbc, Krak\xf3w"_ba
                                << u"descr: \u0141\u00f3d\u017a, Krak\u00f3w"_s;
    QTest::newRow("ISO-8859-3") << "l3"_ba << Meta << "descr: \xa1\x61mrun, Malta"_ba
                                << u"descr: \u0126amrun, Malta"_s;
    QTest::newRow("ISO-8859-4") << "iso-8859-4"_ba << Header
                                << "descr: \xa9iauliai, \xd3\x65kava"_ba
                                << u"descr: \u0160iauliai, \u0136ekava"_s;
    QTest::newRow("ISO-8859-5") << "cyrillic"_ba << Header << "descr: \xbc\xde\xe1\xda\xd2\xd0"_ba
                                << u"descr: \u041c\u043e\u0441\u043a\u0432\u0430"_s;
    QTest::newRow("ISO-8859-6") << "arabic"_ba << Meta << "descr: \xd9\xe5\xc7\xe6"_ba
                                << u"descr: \u0639\u0645\u0627\u0646"_s;
    QTest::newRow("ISO-8859-7") << "greek"_ba << Header << "descr: \xc1\xe8\xde\xed\xe1"_ba
                                << u"descr: \u0391\u03b8\u03ae\u03bd\u03b1"_s;
    QTest::newRow("ISO-8859-8") << "hebrew"_ba << Meta << "descr: \xfa\xec \xe0\xe1\xe9\xe1"_ba
                                << u"descr: \u05ea\u05dc \u05d0\u05d1\u05d9\u05d1"_s;
    QTest::newRow("ISO-8859-8-I") << "logical"_ba << Header << "descr: \xfa\xec \xe0\xe1\xe9\xe1"_ba
                                  << u"descr: \u05ea\u05dc \u05d0\u05d1\u05d9\u05d1"_s;
    QTest::newRow("ISO-8859-13") << "iso885913"_ba << Header << "descr: R\xeega, \xd0iauliai"_ba
                                 << u"descr: R\u012bga, \u0160iauliai"_s;
    QTest::newRow("ISO-8859-15") << "l9"_ba << Meta << "descr: Tallinn \xa4 \xa6"_ba
                                 << u"descr: Tallinn \u20ac \u0160"_s;
    QTest::newRow("KOI8-R") << "koi8"_ba << Header << "descr: \xed\xcf\xd3\xcb\xd7\xc1"_ba
                            << u"descr: \u041c\u043e\u0441\u043a\u0432\u0430"_s;
    QTest::newRow("KOI8-U") << "koi8-ru"_ba << Meta << "descr: \xeb\xc9\xa7\xd7"_ba
                            << u"descr: \u041a\u0438\u0457\u0432"_s;
    QTest::newRow("macintosh") << "mac"_ba << Header << "descr: Z\x9frich, Malm\x9a"_ba
                               << u"descr: Z\u00fcrich, Malm\u00f6"_s;
    QTest::newRow("windows-874") << "tis-620"_ba << Meta << "descr: \xa1\xc3\xd8\xa7\xe0\xb7\xbe"_ba
                                 << u"descr: \u0e01\u0e23\u0e38\u0e07\u0e40\u0e17\u0e1e"_s;
    QTest::newRow("windows-1250") << "cp1250"_ba << Header
                                  << "descr: \xa3\xf3\x64\x9f, Krak\xf3w"_ba
                                  << u"descr: \u0141\u00f3d\u017a, Krak\u00f3w"_s;
    QTest::newRow("windows-1251") << "x-cp1251"_ba << Meta << "descr: \xcc\xee\xf1\xea\xe2\xe0"_ba
                                  << u"descr: \u041c\u043e\u0441\u043a\u0432\u0430"_s;
    QTest::newRow("windows-1252 as latin1")
        << "latin1"_ba << Header << "descr: \x93Z\xfcrich\x94 \x80"_ba
        << u"descr: \u201cZ\u00fcrich\u201d \u20ac"_s;
    QTest::newRow("windows-1252 as iso-8859-1")
        << "iso-8859-1"_ba << Meta << "descr: \x93Z\xfcrich\x94 \x80"_ba
        << u"descr: \u201cZ\u00fcrich\u201d \u20ac"_s;
    QTest::newRow("windows-1252 as ascii")
        << "ascii"_ba << Header << "descr: \x93Z\xfcrich\x94 \x80"_ba
        << u"descr: \u201cZ\u00fcrich\u201d \u20ac"_s;
    QTest::newRow("windows-1253") << "cp1253"_ba << Header << "descr: \xc1\xe8\xde\xed\xe1"_ba
                                  << u"descr: \u0391\u03b8\u03ae\u03bd\u03b1"_s;
    QTest::newRow("windows-1254 as iso-8859-9")
        << "iso-8859-9"_ba << Meta << "descr: \xddstanbul, \xdei\xfeli"_ba
        << u"descr: \u0130stanbul, \u015ei\u015fli"_s;
    QTest::newRow("windows-1255") << "windows-1255"_ba << Header
                                  << "descr: \xfa\xec \xe0\xe1\xe9\xe1"_ba
                                  << u"descr: \u05ea\u05dc \u05d0\u05d1\u05d9\u05d1"_s;
    QTest::newRow("windows-1256") << "cp1256"_ba << Meta << "descr: \xda\xe3\xc7\xe4"_ba
                                  << u"descr: \u0639\u0645\u0627\u0646"_s;
    QTest::newRow("windows-1257") << "x-cp1257"_ba << Header << "descr: R\xeega, \xd0iauliai"_ba
                                  << u"descr: R\u012bga, \u0160iauliai"_s;
    QTest::newRow("windows-1258") << "windows-1258"_ba << Meta << "descr: \xd0\xf4ng H\xe0"_ba
                                  << u"descr: \u0110\u00f4ng H\u00e0"_s;
    QTest::newRow("x-mac-cyrillic")
        << "x-mac-ukrainian"_ba << Header << "descr: \x8c\xee\xf1\xea\xe2\xe0"_ba
        << u"descr: \u041c\u043e\u0441\u043a\u0432\u0430"_s;
    QTest::newRow("GBK as gb2312") << "gb2312"_ba << Header << "descr: \xb1\xb1\xbe\xa9\xca\xd0"_ba
                                   << u"descr: \u5317\u4eac\u5e02"_s;
    QTest::newRow("GBK as x-gbk") << "x-gbk"_ba << Meta << "descr: \xb1\xb1\xbe\xa9\xca\xd0"_ba
                                  << u"descr: \u5317\u4eac\u5e02"_s;
    QTest::newRow("gb18030")
        << "gb18030"_ba << Header
        << "descr: \xb1\xb1\xbe\xa9 \x81\x34\xd7\x34\x81\x34\xd6\x33\x81\x34\xd6\x39\x81\x34\xd7\x33\x81\x34\xd6\x33\x81\x34\xd7\x35"_ba
        << u"descr: \u5317\u4eac \u182e\u1823\u1829\u182d\u1823\u182f"_s;
    QTest::newRow("Big5") << "cn-big5"_ba << Meta << "descr: \xbbO\xa5_\xa5\xab \xb3\\"_ba
                          << u"descr: \u81fa\u5317\u5e02 \u8a31"_s;
    QTest::newRow("EUC-JP") << "x-euc-jp"_ba << Header << "descr: \xc5\xec\xb5\xfe\xc5\xd4"_ba
                            << u"descr: \u6771\u4eac\u90fd"_s;
    QTest::newRow("ISO-2022-JP") << "csiso2022jp"_ba << Meta << "descr: \x1b$BEl5~ET\x1b(B Tokyo"_ba
                                 << u"descr: \u6771\u4eac\u90fd Tokyo"_s;
    QTest::newRow("Shift_JIS as x-sjis")
        << "x-sjis"_ba << Header << "descr: \x93\x8c\x8b\x9e\x93s \x95\\"_ba
        << u"descr: \u6771\u4eac\u90fd \u8868"_s;
    QTest::newRow("Shift_JIS as windows-31j")
        << "windows-31j"_ba << Meta << "descr: \x93\x8c\x8b\x9e\x93s \x95\\"_ba
        << u"descr: \u6771\u4eac\u90fd \u8868"_s;
    QTest::newRow("EUC-KR as ks_c_5601-1987")
        << "ks_c_5601-1987"_ba << Header
        << "descr: \xbc\xad\xbf\xef\xc6\xaf\xba\xb0\xbd\xc3 \x8c\x63"_ba
        << u"descr: \uc11c\uc6b8\ud2b9\ubcc4\uc2dc \ub620"_s;
    QTest::newRow("UTF-16BE")
        << "utf-16be"_ba << Header
        << "\x00\x64\x00\x65\x00s\x00\x63\x00r\x00:\x00 \x00Z\x00\xfc\x00r\x00i\x00\x63\x00h\x00 gqN\xac"_ba
        << u"descr: Z\u00fcrich \u6771\u4eac"_s;
    QTest::newRow("UTF-16LE as utf-16")
        << "utf-16"_ba << Header
        << "d\x00\x65\x00s\x00\x63\x00r\x00:\x00 \x00Z\x00\xfc\x00r\x00i\x00\x63\x00h\x00 \x00qg\xacN"_ba
        << u"descr: Z\u00fcrich \u6771\u4eac"_s;
}

void TestPageDecoder::decodesEveryEncoding() {
    QFETCH(QByteArray, label);
    QFETCH(Declared, declared);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

#ifdef Q_OS_WIN
    if (!systemDecodes(label))
        QSKIP("This system has no code page for the encoding.");
#else
    QVERIFY(systemDecodes(label));
#endif
    if (declared == Declared::Header) {
        QCOMPARE(decodePage(bytes, "text/html; charset="_ba + label), expected);
    } else {
        const QByteArray meta = "<meta charset=\""_ba + label + "\">\n"_ba;
        QCOMPARE(decodePage(meta + bytes, "text/html"_ba), QString::fromLatin1(meta) + expected);
    }
}

// A page is decoded a slice at a time: a character that straddles the end of a slice stays
// whole, also where its second byte looks like ASCII.
void TestPageDecoder::multiByteCharacterAcrossSlices_data() {
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const qsizetype slice = quorix::PageDecoder::SliceBytes;
    const auto ending = [](char filler, qsizetype size, const char *last, const char16_t *text) {
        return std::pair(QByteArray(size, filler) + last,
                         QString(size, QLatin1Char(filler)) + QString::fromUtf16(text));
    };
    const auto row = [](const char *name, const QByteArray &label,
                        const std::pair<QByteArray, QString> &page) {
        QTest::newRow(name) << label << page.first << page.second;
    };
    row("Shift_JIS, after blanks", "shift_jis"_ba, ending(' ', slice - 1, "\x95\x5c", u"\u8868"));
    row("Shift_JIS, after letters only", "shift_jis"_ba,
        ending('a', slice - 1, "\x95\x5c", u"\u8868"));
    row("Big5", "big5"_ba, ending(' ', slice - 1, "\xb3\x5c", u"\u8a31"));
    row("GBK", "gbk"_ba, ending(' ', slice - 1, "\xb1\xb1", u"\u5317"));
    row("gb18030, four bytes", "gb18030"_ba, ending(' ', slice - 2, "\x81\x30\x84\x36", u"\u00a5"));
    row("EUC-JP", "euc-jp"_ba, ending(' ', slice - 1, "\xc5\xec", u"\u6771"));
    row("EUC-KR", "euc-kr"_ba, ending(' ', slice - 1, "\x8c\x63", u"\ub620"));
    row("ISO-2022-JP, escape across slices", "iso-2022-jp"_ba,
        ending(' ', slice - 2, "\x1b$B4A\x1b(B", u"\u6f22"));
    QTest::newRow("ISO-2022-JP, two-byte run across slices")
        << "iso-2022-jp"_ba
        << "\x1b$B"_ba + "4A"_ba.repeated(slice / 2) + "\x1b(B"_ba
        << QString(u'\u6f22').repeated(slice / 2);
}

void TestPageDecoder::multiByteCharacterAcrossSlices() {
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

#ifdef Q_OS_WIN
    if (!systemDecodes(label))
        QSKIP("This system has no code page for the encoding.");
#endif
    QCOMPARE(decodePage(bytes, "text/html; charset="_ba + label), expected);
}

void TestPageDecoder::picksTheEncodingAsABrowserDoes_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("expected");

    const QByteArray utf8Cafe = "caf\xc3\xa9"_ba;
    const QByteArray cp1252Quoted = "\x93"
                                    "caf\xe9\x94 \x80"_ba;
    const QString quoted = u"\u201ccaf\u00e9\u201d \u20ac"_s;
    const QByteArray koi8Hello = "\xf0\xd2\xc9\xd7\xc5\xd4"_ba;
    const QString hello = u"\u041f\u0440\u0438\u0432\u0435\u0442"_s;

    QTest::newRow("header quoted, upper case")
        << koi8Hello << "text/html;CHARSET=\"KOI8-R\""_ba << hello;
    QTest::newRow("header label with blanks in its quotes")
        << koi8Hello << "text/html; charset=\" koi8-r \""_ba << hello;
    QTest::newRow("header wins over meta")
        << "<meta charset=\"koi8-r\">"_ba + utf8Cafe << "text/html; charset=utf-8"_ba
        << u"<meta charset=\"koi8-r\">caf\u00e9"_s;
    QTest::newRow("unknown header label falls to meta")
        << "<meta charset=koi8-r>"_ba + koi8Hello << "text/html; charset=no-such-thing"_ba
        << u"<meta charset=koi8-r>"_s + hello;
    QTest::newRow("a label without a Windows code page is unknown")
        << "<meta charset=koi8-r>"_ba + koi8Hello << "text/html; charset=iso-8859-16"_ba
        << u"<meta charset=koi8-r>"_s + hello;

    const QByteArray httpEquiv =
        "<META HTTP-EQUIV='Content-Type' CONTENT='text/html; CHARSET=ISO-8859-1'>"_ba;
    QTest::newRow("meta http-equiv, upper case, latin1 as windows-1252")
        << httpEquiv + cp1252Quoted << QByteArray() << QString::fromLatin1(httpEquiv) + quoted;
    QTest::newRow("meta label in blanks and capitals")
        << "<meta charset=' KOI8-R '>"_ba + koi8Hello << QByteArray()
        << u"<meta charset=' KOI8-R '>"_s + hello;
    QTest::newRow("meta utf-16 is read as utf-8")
        << "<meta charset=\"utf-16\">"_ba + utf8Cafe << "text/html"_ba
        << u"<meta charset=\"utf-16\">caf\u00e9"_s;
    QTest::newRow("unknown meta label falls to utf-8 check")
        << "<meta charset=\"no-such-thing\">"_ba + utf8Cafe << "text/html"_ba
        << u"<meta charset=\"no-such-thing\">caf\u00e9"_s;
    const QByteArray padding(1100, ' ');
    QTest::newRow("meta after the first 1024 bytes is not seen")
        << padding + "<meta charset=\"koi8-r\">"_ba + koi8Hello << "text/html"_ba
        << QString::fromLatin1(padding) + u"<meta charset=\"koi8-r\">"_s +
               QString::fromLatin1(koi8Hello);

    QTest::newRow("utf-8 byte order mark wins over the header")
        << "\xef\xbb\xbf"_ba + utf8Cafe << "text/html; charset=koi8-r"_ba << u"caf\u00e9"_s;
    QTest::newRow("utf-16le byte order mark wins over meta")
        << "\xff\xfe<\0m\0e\0t\0a\0 \0c\0h\0a\0r\0s\0e\0t\0=\0k\0o\0i\0\x38\0-\0r\0>\0\xe9\0"_ba
        << QByteArray() << u"<meta charset=koi8-r>\u00e9"_s;
    QTest::newRow("utf-16be byte order mark, undeclared")
        << "\xfe\xff\x6f\x22"_ba << QByteArray() << u"\u6f22"_s;

    QTest::newRow("undeclared valid utf-8") << utf8Cafe << "text/html"_ba << u"caf\u00e9"_s;
    QTest::newRow("undeclared, not utf-8, as windows-1252")
        << cp1252Quoted << QByteArray() << quoted;
    QTest::newRow("empty") << QByteArray() << QByteArray() << QString();

    // Longer pages are decoded a slice at a time.
    const qsizetype slice = quorix::PageDecoder::SliceBytes;
    const QByteArray filler(slice - 1, 'a');
    QTest::newRow("utf-8 character across slices")
        << filler + utf8Cafe.right(2) + filler << QByteArray()
        << QString::fromLatin1(filler) + u'\u00e9' + QString::fromLatin1(filler);
    QTest::newRow("not utf-8 only in the second slice, all as windows-1252")
        << filler + utf8Cafe + filler + cp1252Quoted << QByteArray()
        << QString::fromLatin1(filler) + u"caf\u00c3\u00a9"_s + QString::fromLatin1(filler) +
               quoted;
}

void TestPageDecoder::picksTheEncodingAsABrowserDoes() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, expected);

    QCOMPARE(decodePage(body, contentType), expected);
}

QTEST_GUILESS_MAIN(TestPageDecoder)
#include "tst_pagedecoder.moc"
