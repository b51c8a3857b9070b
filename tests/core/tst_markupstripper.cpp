#include "markupstripper.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quorix;

class TestMarkupStripper : public QObject {
    Q_OBJECT

private slots:
    void stripHTMLFromThisLine_data();
    void stripHTMLFromThisLine();
    void stripHTML_data();
    void stripHTML();
    void startsWith_data();
    void startsWith();
    void longWorkYieldsNowAndThen_data();
    void longWorkYieldsNowAndThen();
};

void TestMarkupStripper::stripHTMLFromThisLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("stripped");

    QTest::newRow("record heading") << u"<pre><b><u>inetnum</u></b>"_s << u"inetnum"_s;
    QTest::newRow("word in a tag pair") << u"<b>word</b>"_s << u"word"_s;
    QTest::newRow("single tag") << u"<br>"_s << u""_s;
    QTest::newRow("tag names in capitals") << u"<B>Upper</B>"_s << u"Upper"_s;
    QTest::newRow("pieces joined as they are") << u"  <i> x </i>  "_s << u"   x   "_s;
    QTest::newRow("character reference stays") << u"a &amp; <i>b</i>"_s << u"a &amp; b"_s;
    QTest::newRow("attributes") << u"<a href=\"http://x/\">link</a>"_s << u"link"_s;
    QTest::newRow("tag inside a tag") << u"<a <b>c"_s << u"c"_s;
    // A ">" that closes no "<" and a "<" that nothing closes are text.
    QTest::newRow("stray > after tags") << u"x<b>y</b>z>w"_s << u"xyz>w"_s;
    QTest::newRow("stray > before tags") << u"a > b <i>c</i>"_s << u"a > b c"_s;
    QTest::newRow("stray > then a tag") << u"<b>x</b>>y<i>z</i>"_s << u"x>yz"_s;
    QTest::newRow("unclosed <") << u"see <unclosed"_s << u"see <unclosed"_s;
    QTest::newRow("unclosed < after a tag") << u"<b>a</b> < b"_s << u"a < b"_s;
    QTest::newRow("leading > before a tag") << u">a<b>c"_s << u">ac"_s;
    QTest::newRow("no brackets") << u"plain"_s << u"plain"_s;
}

void TestMarkupStripper::stripHTMLFromThisLine() {
    QFETCH(QString, line);
    QFETCH(QString, stripped);

    QCOMPARE(quorix::stripHTMLFromThisLine(line), stripped);
}

void TestMarkupStripper::stripHTML_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");

    QTest::newRow("empty") << u""_s << u""_s;
    QTest::newRow("middle line a single tag") << u"a\r\n<br>\r\nc"_s << u"a\r\n\r\nc"_s;
    QTest::newRow("> without < untouched") << u"a > b\r\n<i>c</i>"_s << u"a > b\r\nc"_s;
    QTest::newRow("line ends kept, none added") << u"<b>x</b>\r\n\r\n"_s << u"x\r\n\r\n"_s;
    QTest::newRow("tags never span CR LF") << u"a<b\r\nc>d"_s << u"a<b\r\nc>d"_s;
    QTest::newRow("lone LF ends a line and becomes CR LF")
        << u"a<b\nc>d\n"_s << u"a<b\r\nc>d\r\n"_s;
    QTest::newRow("lone CR is inside a line") << u"a<b\rc>d"_s << u"ad"_s;
    QTest::newRow("mixed line ends") << u"<i>a</i>\r\n<i>b</i>\n\r\n"_s << u"a\r\nb\r\n\r\n"_s;
    QTest::newRow("blanks kept") << u"  <p>  \r\n\t<p>"_s << u"    \r\n\t"_s;
}

void TestMarkupStripper::stripHTML() {
    QFETCH(QString, text);
    QFETCH(QString, stripped);

    QCOMPARE(quorix::stripHTML(text), stripped);
}

void TestMarkupStripper::startsWith_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("result");

    QTest::newRow("comment line") << u"# remark"_s << u"#"_s << true;
    QTest::newRow("empty line") << u""_s << u"#"_s << false;
    QTest::newRow("capitals against lower case") << u"INETNUM: 1"_s << u"inetnum"_s << true;
    QTest::newRow("lower case against capitals") << u"netname"_s << u"NET"_s << true;
    QTest::newRow("shorter than the prefix") << u"in"_s << u"inetnum"_s << false;
    QTest::newRow("empty prefix") << u"x"_s << u""_s << true;
    QTest::newRow("different start") << u" #x"_s << u"#"_s << false;
}

void TestMarkupStripper::startsWith() {
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    QFETCH(bool, result);

    QCOMPARE(quorix::startsWith(text, prefix), result);
}

// Tags, or empty lines: many small pieces of work.
constexpr int Pieces = 1'000'000;

void TestMarkupStripper::longWorkYieldsNowAndThen_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    QTest::addColumn<std::chrono::milliseconds>("interval");
    QTest::addColumn<bool>("yields");

    const QString tags = u"<b>x</b>"_s.repeated(Pieces);
    const QString emptyLines = u"\r\n"_s.repeated(Pieces);
    QTest::newRow("tags, no interval") << tags << QString(Pieces, u'x') << 0ms << true;
    QTest::newRow("tags, an hour between yields")
        << tags << QString(Pieces, u'x') << std::chrono::milliseconds(1h) << false;
    QTest::newRow("empty lines, no interval") << emptyLines << emptyLines << 0ms << true;
}

void TestMarkupStripper::longWorkYieldsNowAndThen() {
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QFETCH(std::chrono::milliseconds, interval);
    QFETCH(bool, yields);
    int yieldCount = 0;

    QCOMPARE(quorix::stripHTML(
                 text, [&] { ++yieldCount; }, interval),
             stripped);

    if (yields) {
        QVERIFY2(yieldCount >= 1, "never yielded during a long strip");
        QVERIFY2(yieldCount < Pieces / 100, "yielded about once per piece of work");
    } else {
        QCOMPARE(yieldCount, 0);
    }
}

QTEST_APPLESS_MAIN(TestMarkupStripper)
#include "tst_markupstripper.moc"
