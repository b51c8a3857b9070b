#include "proxycredentialsdialog.h"
#include "tabcycle.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using quorix::ProxyChallenge;
using quorix::ProxyCredentialsDialog;

class TestProxyCredentialsDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsWhatTheProxyAsked_data();
    void showsWhatTheProxyAsked();
    void controlsForKeyboardAndScreenReaders_data();
    void controlsForKeyboardAndScreenReaders();
    void keysAnswerIt_data();
    void keysAnswerIt();
    void passwordStaysInItsField();

private:
    // Shows a dialog for the challenge, modal as when it asks, without waiting for it.
    void show(const ProxyChallenge &challenge);
    template<typename Control> Control *control(const QString &name) const {
        return m_dialog->findChild<Control *>(name);
    }
    QPushButton *button(QDialogButtonBox::StandardButton which) const {
        return m_dialog->findChild<QDialogButtonBox *>()->button(which);
    }
    QWidget *controlNamed(const QString &name) const;

    std::unique_ptr<QWidget> m_window;
    ProxyCredentialsDialog *m_dialog = nullptr;
};

void TestProxyCredentialsDialog::init() {
    m_window = std::make_unique<QWidget>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestProxyCredentialsDialog::cleanup() {
    m_dialog = nullptr;
    m_window.reset();
}

void TestProxyCredentialsDialog::show(const ProxyChallenge &challenge) {
    m_dialog = new ProxyCredentialsDialog(challenge, m_window.get());
    m_dialog->open();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog));
    QCOMPARE(QApplication::activeModalWidget(), m_dialog);
    QTRY_COMPARE(QApplication::focusWidget(), control<QLineEdit>(u"txtUser"_s));
}

QWidget *TestProxyCredentialsDialog::controlNamed(const QString &name) const {
    if (name == u"OK"_s)
        return button(QDialogButtonBox::Ok);
    if (name == u"Cancel"_s)
        return button(QDialogButtonBox::Cancel);
    return control<QWidget>(name);
}

void TestProxyCredentialsDialog::showsWhatTheProxyAsked_data() {
    QTest::addColumn<QString>("realm");
    QTest::addColumn<bool>("lastRefused");

    QTest::newRow("first time, with a realm") << u"Office <b>proxy</b>"_s << false;
    QTest::newRow("after a refusal") << u"Office"_s << true;
    QTest::newRow("no realm") << QString() << false;
}

void TestProxyCredentialsDialog::showsWhatTheProxyAsked() {
    QFETCH(QString, realm);
    QFETCH(bool, lastRefused);

    show({u"proxy.example:3128"_s, realm, lastRefused});

    QCOMPARE(m_dialog->windowTitle(), u"Quorix"_s);
    const QString message = u"The proxy proxy.example:3128 wants a user name and password."_s;
    QCOMPARE(control<QLabel>(u"lblMessage"_s)->text(), message);
    auto *realmLabel = control<QLabel>(u"lblRealm"_s);
    QCOMPARE(realmLabel->isVisible(), !realm.isEmpty());
    QCOMPARE(realmLabel->text(), realm);
    QCOMPARE(realmLabel->textFormat(), Qt::PlainText);
    const QString refused = u"It refused the user name and password given last."_s;
    auto *refusedLabel = control<QLabel>(u"lblRefused"_s);
    QCOMPARE(refusedLabel && refusedLabel->isVisible(), lastRefused);
    // A screen reader says the same when the dialog opens.
    QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(m_dialog);
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    QCOMPARE(dialog->text(QAccessible::Name), u"Quorix"_s);
    QCOMPARE(dialog->text(QAccessible::Description),
             lastRefused ? message + u' ' + refused : message);
}

void TestProxyCredentialsDialog::controlsForKeyboardAndScreenReaders_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<int>("tabStop");

    QTest::newRow("user name") << u"txtUser"_s << u"User name"_s << QAccessible::EditableText << 0;
    QTest::newRow("password") << u"txtPassword"_s << u"Password"_s << QAccessible::EditableText
                              << 1;
    QTest::newRow("OK") << u"OK"_s << u"OK"_s << QAccessible::Button << 2;
    QTest::newRow("Cancel") << u"Cancel"_s << u"Cancel"_s << QAccessible::Button << 3;
}

void TestProxyCredentialsDialog::controlsForKeyboardAndScreenReaders() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(int, tabStop);
    show({u"proxy.example:3128"_s, u"Office"_s, false});
    QWidget *widget = controlNamed(control);
    QVERIFY(widget);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(bool(accessible->state().passwordEdit), control == u"txtPassword"_s);
    QTest::keyClicks(this->control<QLineEdit>(u"txtUser"_s), u"ann"_s); // OK takes the focus now
    QCOMPARE(tabCycleFrom(this->control<QLineEdit>(u"txtUser"_s)).indexOf(widget), tabStop);
}

void TestProxyCredentialsDialog::keysAnswerIt_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result"); // -1: the dialog stays open

    QTest::newRow("Return") << u"ann"_s << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Enter") << u"ann"_s << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Escape") << u"ann"_s << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Return without a user name") << QString() << int(Qt::Key_Return) << -1;
}

// The user name, Tab, the password, then the key.
void TestProxyCredentialsDialog::keysAnswerIt() {
    QFETCH(QString, user);
    QFETCH(int, key);
    QFETCH(int, result);
    show({u"proxy.example:3128"_s, u"Office"_s, false});

    QTest::keyClicks(QApplication::focusWidget(), user);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), u"pa ss:word"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    QCOMPARE(m_dialog->isVisible(), result < 0);
    if (result < 0)
        return;
    QCOMPARE(m_dialog->result(), result);
    QCOMPARE(m_dialog->credentials().user, user);
    QCOMPARE(m_dialog->credentials().password, u"pa ss:word"_s);
}

// Masked, and neither copied nor cut to the clipboard.
void TestProxyCredentialsDialog::passwordStaysInItsField() {
    show({u"proxy.example:3128"_s, u"Office"_s, false});
    auto *password = control<QLineEdit>(u"txtPassword"_s);
    QApplication::clipboard()->setText(u"before"_s);

    password->setFocus();
    QTest::keyClicks(password, u"s3cr3t"_s);
    for (const QKeySequence::StandardKey key :
         {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut})
        QTest::keySequence(password, key);

    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(QApplication::clipboard()->text(), u"before"_s);
}

QTEST_MAIN(TestProxyCredentialsDialog)
#include "tst_proxycredentialsdialog.moc"
