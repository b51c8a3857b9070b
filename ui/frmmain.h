#pragma once

#include "lookupflow.h"
#include "mainform.h"
#include "messagebox.h"
#include "pagefetcher.h"
#include "proxycredentialsdialog.h"

namespace quorix {

// The program's only window (MainForm), at work: lookups, the status line and the links.
class frmMain : public MainForm {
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

    PageFetcher WebBrowser1; // stands in for the embedded browser control
    MessageBoxReporter m_reporter{this};
    DialogCredentialsAsker m_proxyCredentials{this};
    LookupFlow m_flow;
};

} // namespace quorix
