#pragma once

#include "failure.h"
#include "lookuprequest.h"
#include "reportfile.h"
#include "reportplaces.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quorix {

class BrowserControl;

// The window is served while the report waits for a file that another program holds. Once the
// application quits, every event loop returns at once: the wait still keeps its time, so a write
// under way when the window closes finishes or fails within its patience.
void waitServingWindow(std::chrono::milliseconds time);

// The controls of the window that a lookup drives.
struct LookupControls {
    QWidget &window;
    QLineEdit &txtIP;
    QPushButton &cmdGo;
    QLabel &Label2; // the status line
};

// One lookup at a time, from the Go button to the report opened in the text editor.
class LookupFlow {
public:
    // Where the report of an address may go, in the order to try them.
    using ReportPlaces = std::function<QStringList(const QString &addressText)>;

    LookupFlow(LookupControls controls, BrowserControl &browser, FailureReporter &reporter,
               ReportPlaces reportPlaces = quorix::reportPlaces);

    void cmdGo_Click();
    void WebBrowser1_DownloadComplete();
    void setStatus(const QString &text);
    // The window is closing: a lookup under way writes nothing and starts nothing.
    void abandon() { m_abandoned = true; }

private:
    void badIPMsg();
    void doParse(const QString &pageText);
    void becomeReady();
    void recoverFromFailure();

    LookupControls m_controls;
    BrowserControl &m_browser;
    FailureReporter &m_reporter;
    ReportPlaces m_reportPlaces;
    // A completion before the first lookup is read as a RIPE page.
    LookupRequest m_request{RIPE, {}, {}};
    QString m_address; // as checked when Go was pressed; names the report
    bool m_abandoned = false;
};

} // namespace quorix
