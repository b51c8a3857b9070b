#include "lookuprequest.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorix;

class TestLookupRequest : public QObject {
    Q_OBJECT

private slots:
    void numericValue_data();
    void numericValue();
    void checkAddress_data();
    void checkAddress();
    void chooseRegistry_data();
    void chooseRegistry();
    void lookupRequestFor_data();
    void lookupRequestFor();
};

void TestLookupRequest::numericValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<double>("value");

    QTest::newRow("digits") << u"61"_s << true << 61.0;
    QTest::newRow("leading zero") << u"061"_s << true << 61.0;
    QTest::newRow("blanks around") << u"  12 "_s << true << 12.0;
    QTest::newRow("plus sign") << u"+5"_s << true << 5.0;
    QTest::newRow("minus sign") << u"-5"_s << true << -5.0;
    QTest::newRow("exponent") << u"1e2"_s << true << 100.0;
    QTest::newRow("negative exponent") << u"695e-1"_s << true << 69.5;
    QTest::newRow("capital exponent with sign") << u"1E+2"_s << true << 100.0;
    QTest::newRow("underflow is zero") << u"1e-999"_s << true << 0.0;
    QTest::newRow("empty") << u""_s << false << 0.0;
    QTest::newRow("blanks only") << u"   "_s << false << 0.0;
    QTest::newRow("sign only") << u"-"_s << false << 0.0;
    QTest::newRow("exponent without digits") << u"1e"_s << false << 0.0;
    QTest::newRow("exponent without mantissa") << u"e1"_s << false << 0.0;
    QTest::newRow("blank inside") << u"1 2"_s << false << 0.0;
    QTest::newRow("hexadecimal") << u"0x10"_s << false << 0.0;
    QTest::newRow("grouping") << u"1,000"_s << false << 0.0;
    QTest::newRow("currency") << u"$5"_s << false << 0.0;
    QTest::newRow("tab is no blank") << u"\t5"_s << false << 0.0;
    QTest::newRow("non-ASCII digits") << u"\u0661\u0662"_s << false << 0.0;
    QTest::newRow("overflow") << u"1e999"_s << false << 0.0;
}

void TestLookupRequest::numericValue() {
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QFETCH(double, value);

    const std::optional<double> result = quorix::numericValue(text);
    QCOMPARE(result.has_value(), numeric);
    if (numeric)
        QCOMPARE(*result, value);
}

void TestLookupRequest::checkAddress_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rejectedAtStep");

    QTest::newRow("plain address") << u"193.0.0.1"_s << 0;
    QTest::newRow("out of range parts") << u"300.1.1.1"_s << 0;
    QTest::newRow("negative part") << u"-5.0.0.0"_s << 0;
    QTest::newRow("exponent part") << u"1e2.1.1.1"_s << 0;
    QTest::newRow("blank in front") << u" 61.1.1.1"_s << 0;
    QTest::newRow("other parts unranged") << u"61.999.-1.5"_s << 0;
    QTest::newRow("empty") << u""_s << 10;
    QTest::newRow("three parts") << u"1.2.3"_s << 70;
    QTest::newRow("five parts") << u"1.2.3.4.5"_s << 70;
    QTest::newRow("no dot") << u"1234"_s << 70;
    QTest::newRow("letter part") << u"1.2.x.4"_s << 110;
    QTest::newRow("empty part inside") << u"1..2.3"_s << 110;
    QTest::newRow("leading dot") << u".1.2.3"_s << 110;
    QTest::newRow("trailing dot") << u"1.2.3."_s << 110;
    QTest::newRow("letters only") << u"a.b.c.d"_s << 110;
    QTest::newRow("blanks only") << u"   "_s << 70;
    QTest::newRow("blank part") << u"1. .2.3"_s << 110;
    QTest::newRow("overflowing part") << u"1.2.3.1e999"_s << 110;
}

void TestLookupRequest::checkAddress() {
    QFETCH(QString, text);
    QFETCH(int, rejectedAtStep);

    const AddressCheck check = quorix::checkAddress(text);
    QCOMPARE(check.rejectedAtStep, rejectedAtStep);
    QCOMPARE(check.isValid(), rejectedAtStep == 0);
    if (check.isValid())
        QCOMPARE(check.parts, text.split(u'.'));
}

void TestLookupRequest::chooseRegistry_data() {
    QTest::addColumn<QString>("firstPart");
    QTest::addColumn<Registry>("registry");

    // Each row of the table at its bounds, and the gaps between rows.
    QTest::newRow("below the table") << u"60"_s << NoRegistry;
    QTest::newRow("zero") << u"0"_s << NoRegistry;
    QTest::newRow("negative") << u"-5"_s << NoRegistry;
    QTest::newRow("61") << u"61"_s << APNIC;
    QTest::newRow("61 with leading zero") << u"061"_s << APNIC;
    QTest::newRow("61 with a blank") << u" 61"_s << APNIC;
    QTest::newRow("61.5 between rows") << u"615e-1"_s << NoRegistry;
    QTest::newRow("62") << u"62"_s << RIPE;
    QTest::newRow("63") << u"63"_s << ARIN;
    QTest::newRow("69") << u"69"_s << ARIN;
    QTest::newRow("69.5 between rows") << u"695e-1"_s << NoRegistry;
    QTest::newRow("70") << u"70"_s << NoRegistry;
    QTest::newRow("79") << u"79"_s << NoRegistry;
    QTest::newRow("80") << u"80"_s << RIPE;
    QTest::newRow("81") << u"81"_s << RIPE;
    QTest::newRow("82") << u"82"_s << NoRegistry;
    QTest::newRow("127") << u"127"_s << NoRegistry;
    QTest::newRow("128") << u"128"_s << ARIN;
    QTest::newRow("192") << u"192"_s << ARIN;
    QTest::newRow("192.5 between rows") << u"1925e-1"_s << NoRegistry;
    QTest::newRow("193") << u"193"_s << RIPE;
    QTest::newRow("196") << u"196"_s << RIPE;
    QTest::newRow("197") << u"197"_s << NoRegistry;
    QTest::newRow("198") << u"198"_s << ARIN;
    QTest::newRow("199") << u"199"_s << ARIN;
    QTest::newRow("201") << u"201"_s << ARIN;
    QTest::newRow("202") << u"202"_s << APNIC;
    QTest::newRow("203") << u"203"_s << APNIC;
    QTest::newRow("204") << u"204"_s << ARIN;
    QTest::newRow("209") << u"209"_s << ARIN;
    QTest::newRow("210") << u"210"_s << APNIC;
    QTest::newRow("211") << u"211"_s << APNIC;
    QTest::newRow("212") << u"212"_s << RIPE;
    QTest::newRow("213") << u"213"_s << RIPE;
    QTest::newRow("214") << u"214"_s << ARIN;
    QTest::newRow("215") << u"215"_s << ARIN;
    QTest::newRow("216") << u"216"_s << ARIN;
    QTest::newRow("217") << u"217"_s << RIPE;
    QTest::newRow("218") << u"218"_s << APNIC;
    QTest::newRow("221") << u"221"_s << APNIC;
    QTest::newRow("221.5 between rows") << u"2215e-1"_s << NoRegistry;
    QTest::newRow("222") << u"222"_s << ARIN;
    QTest::newRow("999") << u"999"_s << ARIN;
    QTest::newRow("exponent above the table") << u"1e300"_s << ARIN;
}

void TestLookupRequest::chooseRegistry() {
    QFETCH(QString, firstPart);
    QFETCH(Registry, registry);

    QCOMPARE(quorix::chooseRegistry(firstPart), registry);
}

void TestLookupRequest::lookupRequestFor_data() {
    QTest::addColumn<Registry>("registry");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("queryAddress");

    QTest::newRow("RIPE")
        << RIPE << u"193.0.0.1"_s
        << u"http://www.ripe.net/perl/whois?form_type=simple&full_query_string=&searchtext=193.0.0.1"_s;
    QTest::newRow("ARIN") << ARIN << u"128.0.0.1"_s
                          << u"http://ws.arin.net/cgi-bin/whois.pl?queryinput=128.0.0.1"_s;
    QTest::newRow("APNIC") << APNIC << u"202.1.1.1"_s
                           << u"http://wq.apnic.net/apnic-bin/whois.pl?searchtext=202.1.1.1"_s;
    QTest::newRow("text as typed, unescaped")
        << APNIC << u" 61.1e0.+1.1"_s
        << u"http://wq.apnic.net/apnic-bin/whois.pl?searchtext= 61.1e0.+1.1"_s;
    QTest::newRow("no registry") << NoRegistry << u"10.0.0.1"_s << QString();
}

void TestLookupRequest::lookupRequestFor() {
    QFETCH(Registry, registry);
    QFETCH(QString, address);
    QFETCH(QString, queryAddress);

    const LookupRequest request = quorix::lookupRequestFor(registry, address);
    QCOMPARE(request.registryChoice, registry);
    QCOMPARE(request.queryAddress(), queryAddress);
    QVERIFY(!request.serverBase.endsWith(u'/'));
    QCOMPARE(request.serverBase.isEmpty(), registry == NoRegistry);
}

QTEST_APPLESS_MAIN(TestLookupRequest)
#include "tst_lookuprequest.moc"
