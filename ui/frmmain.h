#pragma once

#include "lookupflow.h"
#include "messagebox.h"
#include "pagefetcher.h"
#include "proxycredentialsdialog.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorix {

class LinkLabel;

// The program's only window: an address box, the Go button, a status line and the maker's links.
class frmMain : public QWidget {
    Q_OBJECT
public:
    frmMain();

    void Form_Load();
    PageFetcher &fetcher() { return WebBrowser1; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CenterMe(QWidget &form);
    void StartDoc(const QString &target);
    void Label4_Click();
    void Label5_Click();

    QRect fromTwips(int left, int top, int width, int height) const;
    QFrame *separator(const char *name, int left, int top, int right);

    // The controls keep the names failure reports give them; top to bottom:
    QLabel *Label3; // the credit line, the maker's name
    QFrame *Line3;
    QLabel *Label1; // "IP :", the address box's caption
    QLineEdit *txtIP;
    QPushButton *cmdGo;
    QFrame *Line1;
    QLabel *Label2; // the status line
    QFrame *Line2;
    LinkLabel *Label4;       // link to the maker's page
    LinkLabel *Label5;       // link to the page of the maker's other program
    PageFetcher WebBrowser1; // stands in for the embedded browser control
    MessageBoxReporter m_reporter{this};
    DialogCredentialsAsker m_proxyCredentials{this};
    LookupFlow m_flow;
};

} // namespace quorix
