#pragma once

#include "proxycredentials.h"

#include <QDialog>

class QLineEdit;

namespace quorix {

// Asks for the user name and password that a proxy wants: a small modal dialog titled "Quorix"
// that names the proxy and its realm, and says when the credentials given last were refused.
class ProxyCredentialsDialog : public QDialog {
    Q_OBJECT
public:
    ProxyCredentialsDialog(const ProxyChallenge &challenge, QWidget *parent);

    ProxyCredentials credentials() const;

private:
    QLineEdit *txtUser;
    QLineEdit *txtPassword;
};

// Asks with the dialog, over the window.
class DialogCredentialsAsker final : public ProxyCredentialsAsker {
public:
    explicit DialogCredentialsAsker(QWidget *parent)
        : m_parent(parent) {}

    std::optional<ProxyCredentials> askProxyCredentials(const ProxyChallenge &challenge) override;

private:
    QWidget *m_parent;
};

} // namespace quorix
