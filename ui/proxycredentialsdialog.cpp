#include "proxycredentialsdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

// The realm comes from the network: shown as it is, never read as markup.
QLabel *plainLabel(const QString &text, const char *name, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1StringView(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

ProxyCredentialsDialog::ProxyCredentialsDialog(const ProxyChallenge &challenge, QWidget *parent)
    : QDialog(parent)
    , txtUser(new QLineEdit(this))
    , txtPassword(new QLineEdit(this)) {
    setObjectName(u"ProxyCredentialsDialog"_s);
    setWindowTitle(u"Quorix"_s);
    const QString message = u"The proxy %1 wants a user name and password."_s.arg(challenge.proxy);
    const QString refused = u"It refused the user name and password given last."_s;
    setAccessibleDescription(challenge.lastRefused ? message + u' ' + refused : message);

    auto *form = new QFormLayout;
    auto *realm = plainLabel(challenge.realm, "lblRealm", this);
    form->addRow(u"Realm:"_s, realm);
    form->setRowVisible(realm, !challenge.realm.isEmpty());
    txtUser->setObjectName(u"txtUser"_s);
    txtUser->setAccessibleName(u"User name"_s);
    form->addRow(u"&User name:"_s, txtUser);
    txtPassword->setObjectName(u"txtPassword"_s);
    txtPassword->setAccessibleName(u"Password"_s);
    txtPassword->setEchoMode(QLineEdit::Password);
    form->addRow(u"&Password:"_s, txtPassword);
    txtUser->setMinimumWidth(txtUser->fontMetrics().averageCharWidth() * 30);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    connect(txtUser, &QLineEdit::textChanged, ok,
            [ok](const QString &user) { ok->setEnabled(!user.isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(plainLabel(message, "lblMessage", this));
    if (challenge.lastRefused)
        layout->addWidget(plainLabel(refused, "lblRefused", this));
    layout->addLayout(form);
    layout->addWidget(buttons);
    txtUser->setFocus();
}

ProxyCredentials ProxyCredentialsDialog::credentials() const {
    return {txtUser->text(), txtPassword->text()};
}

std::optional<ProxyCredentials>
DialogCredentialsAsker::askProxyCredentials(const ProxyChallenge &challenge) {
    ProxyCredentialsDialog dialog(challenge, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.credentials();
}

} // namespace quorix
