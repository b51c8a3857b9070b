#include "lookupflow.h"

#include "browsercontrol.h"
#include "desktop.h"
#include "messagebox.h"
#include "reportfile.h"
#include "whoisrecord.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

void yieldToEventLoop(int times) {
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

} // namespace

void waitServingWindow(std::chrono::milliseconds time) {
    const QDeadlineTimer end(time);
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
    sleepFor(std::chrono::milliseconds(end.remainingTime()));
}

LookupFlow::LookupFlow(LookupControls controls, BrowserControl &browser, FailureReporter &reporter,
                       ReportPlaces reportPlaces)
    : m_controls(controls)
    , m_browser(browser)
    , m_reporter(reporter)
    , m_reportPlaces(std::move(reportPlaces)) {}

void LookupFlow::cmdGo_Click() {
    Operation op(u"cmdGo_Click"_s, m_reporter);
    const bool ok = op.run([&] {
        op.at(10);
        const QString address = m_controls.txtIP.text();
        if (address.isEmpty()) {
            op.at(540);
            badIPMsg();
            return;
        }
        op.at(20);
        m_controls.window.setCursor(Qt::WaitCursor);
        m_controls.cmdGo.setEnabled(false);
        op.at(30);
        m_request = {NoRegistry, {}, {}};
        const AddressCheck check = checkAddress(address);
        if (!check.isValid()) {
            op.at(check.rejectedAtStep == 70 ? 510 : 480);
            badIPMsg();
            return;
        }
        op.at(130);
        const Registry registry = chooseRegistry(check.parts.first());
        op.at(310);
        m_request = lookupRequestFor(registry, address);
        m_address = address;
        op.at(410);
        setStatus(u"Connecting"_s);
        op.at(420);
        yieldToEventLoop(3);
        op.at(430);
        if (m_abandoned)
            return;
        if (m_request.registryChoice == NoRegistry)
            throw Failure{
                FailureNumber::NoRegistryForAddress,
                u"No regional Internet registry is known for the address %1."_s.arg(address)};
        m_browser.Navigate(m_request.queryAddress());
    });
    if (!ok)
        recoverFromFailure();
}

void LookupFlow::badIPMsg() {
    Operation op(u"badIPMsg"_s, m_reporter);
    op.run([&] {
        op.at(10);
        showCriticalMessage(&m_controls.window,
                            u"Please ensure you have entered a valid IP Address"_s);
        op.at(20);
        m_controls.txtIP.setFocus();
        op.at(30);
        becomeReady();
    });
}

void LookupFlow::setStatus(const QString &text) {
    Operation op(u"setStatus"_s, m_reporter);
    op.run([&] {
        op.at(10);
        m_controls.Label2.setText(u'(' + text + u')');
        op.at(20);
        QThread::msleep(100);
    });
}

void LookupFlow::WebBrowser1_DownloadComplete() {
    Operation op(u"WebBrowser1_DownloadComplete"_s, m_reporter);
    const bool ok = op.run([&] {
        op.at(20);
        if (m_browser.LocationURL().remove(u' ').isEmpty())
            return;
        op.at(30);
        if (m_browser.LocationURL().compare(u"about:blank", Qt::CaseInsensitive) == 0)
            return;
        op.at(40);
        doParse(m_browser.innerhtml());
    });
    if (!ok)
        recoverFromFailure();
}

void LookupFlow::doParse(const QString &pageText) {
    Operation op(u"doParse"_s, m_reporter);
    QString path;
    bool written = false;
    op.run([&] {
        op.at(20);
        setStatus(u"Parsing Info"_s);
        op.at(30);
        yieldToEventLoop(3);
        const Yield yield = [] { yieldToEventLoop(1); };
        const QString record = cutRecord(pageText, m_request.registryChoice, yield);
        if (m_abandoned)
            return;
        op.at(160);
        const QStringList places = m_reportPlaces(m_address);
        ReportFile file(waitServingWindow);
        path = writeReport(record, places, file, op, yield);
        written = true;
    });
    if (m_abandoned)
        return;
    op.at(260);
    setStatus(u"Idle"_s);
    op.at(280);
    becomeReady();
    if (written) {
        op.at(290);
        op.run([&] { openInTextEditor(path); });
    }
}

void LookupFlow::becomeReady() {
    m_controls.window.unsetCursor();
    m_controls.cmdGo.setEnabled(true);
}

// No failure may leave the window busy.
void LookupFlow::recoverFromFailure() {
    setStatus(u"Idle"_s);
    becomeReady();
}

} // namespace quorix
