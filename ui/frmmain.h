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

    QLabel *Label3;
    QFrame *Line3;
    QLabel *Label1;
    QLineEdit *txtIP;
    QPushButton *cmdGo;
    QFrame *Line1;
    QLabel *Label2;
    QFrame *Line2;
    LinkLabel *Label4;
    LinkLabel *Label5;
    PageFetcher WebBrowser1;
    MessageBoxReporter m_reporter{this};
    DialogCredentialsAsker m_proxyCredentials{this};
    LookupFlow m_flow;
};

} // namespace quorix
