#include "desktopbrowserstandin.h"
#include "tabcycle.h"
#include "windowtesting.h"

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorix;
using quorix::test::LocalHttpServer;

// Each `*_data` slot supplies the rows for the slot of the same name; the private helpers only
// forward to the fixture, so they are valid only between init and cleanup.
class TestFrmMain : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startState();
    void controls_data();
    void controls();
    void addressBoxTakesAnyLength();
    void linkLabels_data();
    void linkLabels();
    void linkWithoutBrowser_data();
    void linkWithoutBrowser();
    void linksStayReadable_data();
    void linksStayReadable();
    void invalidAddressNotice_data();
    void invalidAddressNotice();
    void enterPressesGo_data();
    void enterPressesGo();
    void busyWhileFetching();
    void enterWhileBusyStartsNothing();
    void closingWhileConnectingFetchesNothing();
    void controlsForKeyboardAndScreenReaders_data();
    void controlsForKeyboardAndScreenReaders();
    void everyControlIsNamed();
    void focusedLinkIsMarked_data();
    void focusedLinkIsMarked();
    void closingWhileLoadingWritesNothing();

private:
    template<typename Control> Control *control(const QString &name) const {
        return m_test->control<Control>(name);
    }
    QLineEdit *txtIP() const { return m_test->txtIP(); }
    QPushButton *cmdGo() const { return m_test->cmdGo(); }
    QString status() const { return m_test->status(); }
    bool isReady() const { return m_test->isReady(); }
    // Leaves the window active and the address box focused, which the keyboard tests need before
    // they press Tab.
    void focusAddressBox();
    // Converts a rectangle in twips to pixels at the window's logical dpi.
    QRect fromTwips(const QRect &twips) const;

    // Owns the whole fixture; init replaces it and cleanup destroys it, once per test function and
    // once per data row.
    std::unique_ptr<WindowUnderTest> m_test;
    // Non-owning alias of m_test->window; null outside a test so that nothing uses a destroyed
    // window.
    frmMain *m_window = nullptr;
};

void TestFrmMain::init() {
    // Constructing the fixture points the fetcher at the proxy and then runs Form_Load, which
    // shows the window.
    m_test = std::make_unique<WindowUnderTest>();
    // Requests that match no route get the Silent behaviour; closingWhileLoadingWritesNothing
    // replaces this with a page.
    m_test->proxy.setDefaultResponse(
        LocalHttpServer::withBehaviour(LocalHttpServer::Behaviour::Silent));
    m_window = &m_test->window;
    // Focus, geometry and grab checks need a window that is actually shown.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestFrmMain::cleanup() {
    // Cleared before the reset, so the pointer never refers to a freed window.
    m_window = nullptr;
    // Members go in reverse order of declaration: the window first, then the editor (which removes
    // its reports and its PATH entry), the report home and the proxy.
    m_test.reset();
}

void TestFrmMain::startState() {
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->windowTitle(), u" Quorix "_s);
    QCOMPARE(status(), u"(Idle)"_s);
    QVERIFY(txtIP()->text().isEmpty());
    // QTRY because the focus only lands once the event loop has run.
    QTRY_COMPARE(QApplication::focusWidget(), txtIP());
    QVERIFY(isReady());
    QVERIFY(cmdGo()->isDefault());
    // availableSizes is compared in order, so the icon must list its sizes from smallest to
    // largest.
    const QList<QSize> iconSizes{{16, 16}, {22, 22}, {24, 24},   {32, 32},
                                 {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    QCOMPARE(m_window->windowIcon().availableSizes(), iconSizes);
    // At 96 dpi, 3375 by 2025 twips is 225 by 135 pixels (3375 × 96 / 1440 = 225).
    QCOMPARE(m_window->rect(), fromTwips({0, 0, 3375, 2025}));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
    const auto kept = Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint;
    QCOMPARE(m_window->windowFlags() & kept, kept);

    // Centred by its outer size: as far from each edge of the screen as from the opposite one.
    const QRect screen = m_window->screen()->geometry();
    const QRect outer = m_window->frameGeometry();
    // right() and bottom() are the last pixels inside each rectangle, so both gaps on an axis are
    // measured the same way.
    const QMargins gaps(outer.left() - screen.left(), outer.top() - screen.top(),
                        screen.right() - outer.right(), screen.bottom() - outer.bottom());
    // A tolerance of one pixel covers an odd leftover when the free space is split between two
    // edges.
    QVERIFY2(qAbs(gaps.left() - gaps.right()) <= 1 && qAbs(gaps.top() - gaps.bottom()) <= 1,
             qPrintable(u"gaps to the screen's edges: left %1, top %2, right %3, bottom %4"_s
                            .arg(gaps.left())
                            .arg(gaps.top())
                            .arg(gaps.right())
                            .arg(gaps.bottom())));
}

void TestFrmMain::addressBoxTakesAnyLength() {
    // 50,000 repeats of "1." plus "1" come to 100,001 characters, more than QLineEdit's default
    // maxLength of 32767, so the comparison holds only if the window raises that limit.
    const QString address = u"1."_s.repeated(50'000) + u"1"_s;

    txtIP()->setText(address);

    QCOMPARE(txtIP()->text(), address);
}

void TestFrmMain::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<Qt::Alignment>("alignment"); // none for controls without one
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QVariantMap>("border"); // the properties that draw it
    QTest::addColumn<Qt::CursorShape>("pointer");

    QFont verdana(u"Verdana"_s);
    verdana.setPointSizeF(8.25);
    QFont link = verdana;
    link.setUnderline(true);
    QFont boldLink = link;
    boldLink.setBold(true);
    boldLink.setItalic(true);
    const QColor blue(0, 0, 255);
    // Expected colours come from the application's palette for each widget class, so the rows hold
    // on whatever style the platform uses.
    const QPalette labels = QApplication::palette("QLabel");
    const QPalette lines = QApplication::palette("QFrame");
    const QPalette box = QApplication::palette("QLineEdit");
    const QPalette button = QApplication::palette("QPushButton");
    const QColor windowText = labels.color(QPalette::WindowText);
    const QColor window = labels.color(QPalette::Window);
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignTop;
    // The border a label must not have; the line rows use plainLine instead.
    const QVariantMap noFrame{{u"frameShape"_s, QVariant::fromValue(QFrame::NoFrame)},
                              {u"frameShadow"_s, QVariant::fromValue(QFrame::Plain)}};
    const QVariantMap plainLine{{u"frameShape"_s, QVariant::fromValue(QFrame::HLine)},
                                {u"frameShadow"_s, QVariant::fromValue(QFrame::Plain)},
                                {u"lineWidth"_s, 1}};

    // Each separator runs from 120 to 3240 twips; its 15 twips of height are one pixel at the
    // offscreen platform's 96 dpi.
    const auto line = [&](const char *name, int top) {
        // A width of 3120 twips takes the separator from 120 to 3240; its caption is empty because
        // QFrame has no text property.
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(120, top, 3120, 15) << u""_s
                            << QApplication::font("QFrame") << Qt::Alignment()
                            << lines.color(QPalette::WindowText) << lines.color(QPalette::Window)
                            << plainLine << Qt::ArrowCursor;
    };

    // Worked example: at 96 dpi, (420, 50, 2535, 255) twips becomes (28, 3, 169, 17) pixels, since
    // 50/15 = 3.33 rounds to 3.
    QTest::newRow("Label3") << u"Label3"_s << QRect(420, 50, 2535, 255)
                            << u"Corvanne Technologies"_s << verdana << centred << windowText
                            << window << noFrame << Qt::ArrowCursor;
    line("Line3", 260);
    QTest::newRow("Label1") << u"Label1"_s << QRect(480, 360, 375, 255) << u"IP :"_s << verdana
                            << (Qt::AlignLeft | Qt::AlignTop) << windowText << window << noFrame
                            << Qt::ArrowCursor;
    // The address box keeps the default QLineEdit font, not Verdana, and shows an I-beam pointer.
    QTest::newRow("txtIP") << u"txtIP"_s << QRect(960, 360, 2295, 300) << u""_s
                           << QApplication::font("QLineEdit") << (Qt::AlignLeft | Qt::AlignVCenter)
                           << box.color(QPalette::Text) << box.color(QPalette::Base)
                           << QVariantMap{{u"frame"_s, true}} << Qt::IBeamCursor;
    QTest::newRow("cmdGo") << u"cmdGo"_s << QRect(1020, 720, 1335, 255) << u"Go"_s
                           << QApplication::font("QPushButton") << Qt::Alignment()
                           << button.color(QPalette::ButtonText) << button.color(QPalette::Button)
                           << QVariantMap{{u"flat"_s, false}} << Qt::ArrowCursor;
    line("Line1", 1080);
    QTest::newRow("Label2") << u"Label2"_s << QRect(360, 1200, 2655, 255) << u"(Idle)"_s << verdana
                            << centred << windowText << window << noFrame << Qt::ArrowCursor;
    line("Line2", 1560);
    QTest::newRow("Label4") << u"Label4"_s << QRect(270, 1605, 2820, 255)
                            << u"http://www.corvanne.example"_s << link << centred << blue << window
                            << noFrame << Qt::PointingHandCursor;
    // Unlike Label4, the second link is also bold and italic.
    QTest::newRow("Label5") << u"Label5"_s << QRect(60, 1800, 3255, 255)
                            << u"Click here for Brackenhold Pro"_s << boldLink << centred << blue
                            << window << noFrame << Qt::PointingHandCursor;
}

// Each control as the window's design draws it, once the program has started.
void TestFrmMain::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, caption);
    QFETCH(QFont, font);
    QFETCH(Qt::Alignment, alignment);
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(QVariantMap, border);
    QFETCH(Qt::CursorShape, pointer);
    // Checked before any use, so a misnamed row fails here rather than crashing.
    const QWidget *widget = control<QWidget>(name);
    QVERIFY(widget);

    QCOMPARE(widget->geometry(), fromTwips(twips));
    // Widgets without a text property give an invalid QVariant, whose toString is empty; this is
    // what the line rows expect.
    QCOMPARE(widget->property("text").toString(), caption);
    // The font asked for: the offscreen platform may lack Verdana.
    QCOMPARE(widget->font().family(), font.family());
    QCOMPARE(widget->font().pointSizeF(), font.pointSizeF());
    QCOMPARE(widget->font().bold(), font.bold());
    QCOMPARE(widget->font().italic(), font.italic());
    QCOMPARE(widget->font().underline(), font.underline());
    // Likewise, a widget without an alignment property yields empty flags, matching the rows that
    // give Qt::Alignment().
    QCOMPARE(widget->property("alignment").value<Qt::Alignment>(), alignment);
    // The roles the widget actually paints with are used, so a label and a line edit are each
    // checked against their own roles.
    QCOMPARE(widget->palette().color(widget->foregroundRole()), text);
    QCOMPARE(widget->palette().color(widget->backgroundRole()), background);
    // Only the properties listed for the row are compared; any other frame properties are left
    // unchecked.
    for (auto [property, value] : border.asKeyValueRange())
        QCOMPARE(widget->property(qPrintable(property)), value);
    QCOMPARE(widget->cursor().shape(), pointer);
}

void TestFrmMain::linkLabels_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QUrl>("opened");

    QTest::newRow("Label4") << u"Label4"_s
                            << QUrl(u"http://www.corvanne.example/softwareDevel/quorixIndex.htm"_s);
    QTest::newRow("Label5")
        << u"Label5"_s
        << QUrl(u"http://www.corvanne.example/softwareDevel/index.htm?brackenhold/wquorix"_s);
}

void TestFrmMain::linkLabels() {
    QFETCH(QString, name);
    QFETCH(QUrl, opened);
    // While this lives, a click must add exactly the row's URL to browser.opened.
    DesktopBrowserStandIn browser;
    auto *label = control<QLabel>(name);

    QTest::mouseClick(label, Qt::LeftButton);

    // A list of exactly one URL also catches a link that opens its page twice.
    QCOMPARE(browser.opened, QList<QUrl>{opened});
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(label->font().underline());
}

void TestFrmMain::linksStayReadable_data() {
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("expected");

    // Hue 240 is blue and lightness 192 of 255 makes it pale, so it stays readable on dark
    // windows.
    const QColor lightBlue = QColor::fromHsl(240, 255, 192);
    QTest::newRow("light apps") << QColor(Qt::white) << QColor(0, 0, 255);
    QTest::newRow("light grey window") << QColor(0xf0, 0xf0, 0xf0) << QColor(0, 0, 255);
    QTest::newRow("dark apps") << QColor(0x20, 0x20, 0x20) << lightBlue;
    QTest::newRow("black window") << QColor(Qt::black) << lightBlue;
}

// Switching Windows to dark apps gives the window a dark palette while it runs.
void TestFrmMain::linksStayReadable() {
    QFETCH(QColor, window);
    QFETCH(QColor, expected);
    const QPalette before = m_window->palette();
    // The guard puts the palette back even when a QCOMPARE fails and returns early.
    const auto restore = qScopeGuard([&] { m_window->setPalette(before); });
    QPalette scheme = before;
    scheme.setColor(QPalette::Window, window);

    // Set on the window only; the link labels must work out their colour from the window colour
    // they inherit.
    m_window->setPalette(scheme);

    for (const QString &name : {u"Label4"_s, u"Label5"_s})
        QCOMPARE(control<QLabel>(name)->palette().color(QPalette::WindowText), expected);
}

void TestFrmMain::linkWithoutBrowser_data() {
    // Uses the same two links and URLs as linkLabels.
    linkLabels_data();
}

// Offscreen, the desktop has no browser to open a page in.
void TestFrmMain::linkWithoutBrowser() {
    QFETCH(QString, name);
    QFETCH(QUrl, opened);
    ModalBoxWatcher watcher;

    QTest::mouseClick(control<QLabel>(name), Qt::LeftButton);

    QCOMPARE(watcher.boxes.size(), 1);
    // The expected text is whatever failureReportText builds for StartDoc, BrowserNotStarted and
    // the page's URL.
    QCOMPARE(watcher.boxes[0].text,
             failureReportText(u"StartDoc"_s,
                               {FailureNumber::BrowserNotStarted,
                                u"No web browser could be started for "_s + opened.toString()},
                               10));
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
}

void TestFrmMain::invalidAddressNotice_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("busyBehindNotice");

    // Only the empty address leaves the window ready while the notice is open; the other two rows
    // show it with the window busy.
    QTest::newRow("empty") << u""_s << false;
    QTest::newRow("three parts") << u"1.2.3"_s << true;
    QTest::newRow("letters") << u"a.b.c.d"_s << true;
}

void TestFrmMain::invalidAddressNotice() {
    QFETCH(QString, address);
    QFETCH(bool, busyBehindNotice);
    txtIP()->setText(address);
    bool readyBehindNotice = false;
    // The callback runs while the box is still open, recording whether the window looked ready
    // behind it.
    ModalBoxWatcher watcher([&] { readyBehindNotice = isReady(); });

    // Focus starts on Go, so the check below shows that the focus moves back to the address box.
    cmdGo()->setFocus();
    QTest::mouseClick(cmdGo(), Qt::LeftButton);

    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes[0].text, u"Please ensure you have entered a valid IP Address"_s);
    QCOMPARE(watcher.boxes[0].title, u"Quorix"_s);
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
    const auto selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    QCOMPARE(watcher.boxes[0].textInteraction & selectable, selectable);
    QCOMPARE(watcher.boxes[0].textFormat, Qt::PlainText);
    QCOMPARE(readyBehindNotice, !busyBehindNotice);
    QVERIFY(isReady());
    QCOMPARE(m_window->focusWidget(), txtIP());
    QCOMPARE(status(), u"(Idle)"_s);
    // An invalid address must never reach the network.
    QVERIFY(m_test->proxy.requests().isEmpty());
}

void TestFrmMain::enterPressesGo_data() {
    QTest::addColumn<QString>("focus");

    QTest::newRow("in the address box") << u"txtIP"_s;
    QTest::newRow("on Go") << u"cmdGo"_s;
}

void TestFrmMain::enterPressesGo() {
    QFETCH(QString, focus);
    ModalBoxWatcher watcher;
    QWidget *focused = control<QWidget>(focus);
    focused->setFocus();

    // "1.2.3" has only three parts, so each press that reaches Go shows exactly one notice.
    QTest::keyClicks(txtIP(), u"1.2.3"_s);
    QTest::keyClick(focused, Qt::Key_Return);

    QCOMPARE(watcher.boxes.size(), 1);
    // Key_Enter is the keypad key, checked separately from Return.
    QTest::keyClick(focused, Qt::Key_Enter);
    QCOMPARE(watcher.boxes.size(), 2);
}

void TestFrmMain::busyWhileFetching() {
    QTest::keyClicks(txtIP(), u"193.0.0.1"_s);
    QTest::keyClick(txtIP(), Qt::Key_Return);

    // The busy look appears at once, before any answer from the silent proxy.
    QCOMPARE(m_window->cursor().shape(), Qt::WaitCursor);
    QVERIFY(!cmdGo()->isEnabled());
    QCOMPARE(status(), u"(Connecting)"_s);
    QVERIFY(txtIP()->isEnabled());
    // The request arrives asynchronously; because the request goes through a proxy, its target is
    // the whole absolute URL.
    QTRY_COMPARE(m_test->proxy.requests().size(), 1);
    QCOMPARE(
        m_test->proxy.requests()[0].target,
        "http://www.ripe.net/perl/whois?form_type=simple&full_query_string=&searchtext=193.0.0.1");
}

void TestFrmMain::enterWhileBusyStartsNothing() {
    QTest::keyClicks(txtIP(), u"193.0.0.1"_s);
    QTest::keyClick(txtIP(), Qt::Key_Return);
    // The URL being fetched for the first address; the presses below must not replace it.
    const QString loading = m_window->fetcher().LocationURL();
    txtIP()->setText(u"202.1.1.1"_s);

    QTest::keyClick(txtIP(), Qt::Key_Return);
    QTest::keyClick(txtIP(), Qt::Key_Enter);

    QCOMPARE(m_window->fetcher().LocationURL(), loading);
    QCOMPARE(status(), u"(Connecting)"_s);
    QVERIFY(!cmdGo()->isEnabled());
}

void TestFrmMain::closingWhileConnectingFetchesNothing() {
    txtIP()->setText(u"193.0.0.1"_s);
    // Runs while the lookup yields to the event loop after showing "Connecting".
    QTimer::singleShot(0, m_window, &QWidget::close);

    // The click runs the lookup, and the queued close runs inside it when the lookup yields to the
    // event loop.
    cmdGo()->click();

    QVERIFY(!m_window->isVisible());
    // The fetcher never left about:blank, so nothing was requested.
    QCOMPARE(m_window->fetcher().LocationURL(), u"about:blank"_s);
}

// Also after a message box, which leaves the window inactive for a while.
void TestFrmMain::focusAddressBox() {
    // activateWindow only asks the window system; the QTRY below waits until it takes effect.
    m_window->activateWindow();
    // On Windows the minimal platform, which the tests use there, never delivers the activation
    // asked for: its event loop leaves the window system's events alone. Qt has nothing public
    // in place of the call it deprecated, which activates the window at once.
    if (QGuiApplication::platformName() == u"minimal"_s) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(m_window);
        QT_WARNING_POP
    }
    QTRY_VERIFY(m_window->isActiveWindow());
    txtIP()->setFocus();
    // Checked at once, so a test that goes on to press Tab knows where the cycle starts.
    QCOMPARE(QApplication::focusWidget(), txtIP());
}

QRect TestFrmMain::fromTwips(const QRect &twips) const {
    // An inch has 1440 twips, so at 96 dpi each pixel is 15 twips.
    const qreal xScale = m_window->logicalDpiX() / 1440.0;
    const qreal yScale = m_window->logicalDpiY() / 1440.0;
    // Each field is rounded on its own: a height of 15 twips becomes 1 pixel and an x of 50
    // becomes 3.
    return {qRound(twips.x() * xScale), qRound(twips.y() * yScale), qRound(twips.width() * xScale),
            qRound(twips.height() * yScale)};
}

// What pressing a control does.
enum class Press { Nothing, Go, Link };
// Registers Press with Qt's metatype system so that it can be a test data column and be fetched
// with QFETCH.
Q_DECLARE_METATYPE(Press)

void TestFrmMain::controlsForKeyboardAndScreenReaders_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("tabStop"); // -1: Tab never stops there
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<Press>("presses");
    QTest::addColumn<QUrl>("opens");

    const QString quorixPage = u"http://www.corvanne.example/softwareDevel/quorixIndex.htm"_s;
    const QString brackenholdPage =
        u"http://www.corvanne.example/softwareDevel/index.htm?brackenhold/wquorix"_s;
    // Rows with no Tab stop have no keys to press.
    const QList<int> none;
    QTest::newRow("window") << u"frmMain"_s << u" Quorix "_s << QAccessible::Window << u""_s << -1
                            << none << Press::Nothing << QUrl();
    QTest::newRow("Label3") << u"Label3"_s << u"Corvanne Technologies"_s << QAccessible::StaticText
                            << u""_s << -1 << none << Press::Nothing << QUrl();
    QTest::newRow("Label1") << u"Label1"_s << u"IP :"_s << QAccessible::StaticText << u""_s << -1
                            << none << Press::Nothing << QUrl();
    // Space is left out for the address box because there it types a character.
    QTest::newRow("txtIP") << u"txtIP"_s << u"IP address"_s << QAccessible::EditableText << u""_s
                           << 0 << QList<int>{Qt::Key_Return, Qt::Key_Enter} << Press::Go << QUrl();
    QTest::newRow("cmdGo") << u"cmdGo"_s << u"Go"_s << QAccessible::Button << u""_s << 1
                           << QList<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space} << Press::Go
                           << QUrl();
    QTest::newRow("Label2") << u"Label2"_s << u"(Idle)"_s << QAccessible::StaticText << u""_s << -1
                            << none << Press::Nothing << QUrl();
    QTest::newRow("Label4") << u"Label4"_s << u"http://www.corvanne.example"_s << QAccessible::Link
                            << quorixPage << 2
                            << QList<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}
                            << Press::Link << QUrl(quorixPage);
    QTest::newRow("Label5") << u"Label5"_s << u"Click here for Brackenhold Pro"_s
                            << QAccessible::Link << brackenholdPage << 3
                            << QList<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}
                            << Press::Link << QUrl(brackenholdPage);
    for (const char *line : {"Line1", "Line2", "Line3"})
        QTest::newRow(line) << QString::fromLatin1(line) << u""_s << QAccessible::Separator << u""_s
                            << -1 << none << Press::Nothing << QUrl();
}

// What a keyboard user and a screen reader find: each control's accessible name and role, where
// Tab stops, and what Return, Enter and Space, or the screen reader's Press, do on it.
void TestFrmMain::controlsForKeyboardAndScreenReaders() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, description);
    QFETCH(int, tabStop);
    QFETCH(QList<int>, keys);
    QFETCH(Press, presses);
    QFETCH(QUrl, opens);
    // findChild searches only below the window, so the window's own row uses m_window directly.
    QWidget *widget = control == u"frmMain"_s ? m_window : this->control<QWidget>(control);
    QVERIFY(widget);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
    // The Tab cycle is measured from the address box, with the window active.
    focusAddressBox();
    QStringList cycle;
    // tabCycleFrom returns an empty list if Tab does not come back within ten presses, and that
    // empty list fails the comparison below.
    for (const QWidget *stop : tabCycleFrom(txtIP()))
        cycle.append(stop->objectName());
    QCOMPARE(cycle, QStringList({u"txtIP"_s, u"cmdGo"_s, u"Label4"_s, u"Label5"_s}));
    // indexOf gives -1 for a control outside the cycle, which is what the rows with no Tab stop
    // expect.
    QCOMPARE(cycle.indexOf(control), tabStop);

    DesktopBrowserStandIn browser;
    ModalBoxWatcher watcher;
    // Each key starts again from the address box and reaches the control with tabStop presses of
    // Tab; rows with -1 have no keys, so nothing runs.
    for (int key : keys) {
        focusAddressBox();
        for (int step = 0; step < tabStop; ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), widget);
        QTest::keyClick(widget, Qt::Key(key));
    }
    QAccessibleActionInterface *actions = accessible->actionInterface();
    // Only controls whose action names include the press action count as offering a Press.
    const bool offersPress = actions && actions->actionNames().contains(actions->pressAction());
    // Only buttons and links may offer Press; the other roles must not.
    QCOMPARE(offersPress, role == QAccessible::Button || role == QAccessible::Link);
    if (offersPress)
        actions->doAction(actions->pressAction());

    // Each key and the Press action once: the notice about the empty address box stands for Go.
    const qsizetype times = keys.size() + (offersPress ? 1 : 0);
    // A button's Press clicks it after a short animation.
    QTRY_COMPARE(watcher.boxes.size(), presses == Press::Go ? times : 0);
    // Worked example: Label4 has three keys plus Press, so times is 4 and browser.opened must hold
    // its page four times; cmdGo likewise gives four notices about the empty address.
    QTRY_COMPARE(browser.opened, QList<QUrl>(presses == Press::Link ? times : 0, opens));
}

// A screen reader has something to say for every control but the separator lines.
void TestFrmMain::everyControlIsNamed() {
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_window);
    QVERIFY(window);
    // Five labels, the address box, Go and three separator lines make ten children.
    QCOMPARE(window->childCount(), 10);
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface *child = window->child(i);
        // Separators are exempt; every other child needs a name a screen reader can read.
        if (child->role() != QAccessible::Separator)
            QVERIFY2(!child->text(QAccessible::Name).isEmpty(),
                     qPrintable(child->object()->objectName()));
    }
}

void TestFrmMain::focusedLinkIsMarked_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("tabs");

    QTest::newRow("Label4") << u"Label4"_s << 2;
    QTest::newRow("Label5") << u"Label5"_s << 3;
}

// Tab shows where the focus is; the mouse leaves the focus and the look as they were.
void TestFrmMain::focusedLinkIsMarked() {
    QFETCH(QString, link);
    QFETCH(int, tabs);
    auto *label = control<QLabel>(link);
    DesktopBrowserStandIn browser;
    // Snapshot of the link as it looks before any focus.
    const QImage unfocused = label->grab().toImage();

    focusAddressBox();
    // A mouse click must open the page without taking the focus from the address box.
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), txtIP());
    // Identical pixels show that the click left no focus mark behind.
    QCOMPARE(label->grab().toImage(), unfocused);

    for (int step = 0; step < tabs; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), label);
    // Reached by Tab, the link must look different from the snapshot.
    QVERIFY(label->grab().toImage() != unfocused);
}

void TestFrmMain::closingWhileLoadingWritesNothing() {
    // Every request gets this small whois page, so the download can complete.
    m_test->proxy.setDefaultResponse(
        LocalHttpServer::page("<pre><b><u>inetnum</u></b>: 1\n</pre>Bold: Object type."));
    // Connected after the window, so a completion has been handled when the spy sees it.
    QSignalSpy completed(&m_test->window.fetcher(), &PageFetcher::DownloadComplete);
    // A valid address, so the click starts a real fetch through the proxy.
    txtIP()->setText(u"193.0.0.1"_s);
    cmdGo()->click();

    // Closed right after the click, while the page is still loading.
    m_window->close();
    // QSignalSpy::wait returns false if the completion does not arrive within its default five
    // seconds.
    QVERIFY(completed.wait());

    // Even a completed download must write no report and start no editor once the window is
    // closed.
    QVERIFY(!QFile::exists(m_test->reportPath(u"193.0.0.1"_s)));
    QVERIFY(m_test->editor.starts().isEmpty());
}

// Creates the QApplication and runs every private slot in order, calling init before and cleanup
// after each one.
QTEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"
