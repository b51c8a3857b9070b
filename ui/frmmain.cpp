#include "frmmain.h"

#include "desktop.h"
#include "linklabel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <functional>

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

const QString MakerSite = MainForm::MakerSite.toString();
const QString QuorixPage = MakerSite + u"/softwareDevel/quorixIndex.htm"_s;
const QString BrackenholdPage = MakerSite + u"/softwareDevel/index.htm?brackenhold/wquorix"_s;

// Runs a function once, when the window first appears on screen.
class OnFirstExpose : public QObject {
public:
    OnFirstExpose(QWidget &form, std::function<void()> then)
        : QObject(&form)
        , m_then(std::move(then)) {
        form.winId(); // the native window, whose exposure is watched, exists from here on
        form.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *window, QEvent *event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(window)->isExposed()) {
            window->removeEventFilter(this);
            deleteLater();
            m_then();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

frmMain::frmMain()
    : m_flow({*this, *txtIP, *cmdGo, *Label2}, WebBrowser1, m_reporter) {
    Label4->setAccessibleDescription(QuorixPage);
    Label5->setAccessibleDescription(BrackenholdPage);

    WebBrowser1.setProxyCredentialsAsker(&m_proxyCredentials);
    connect(cmdGo, &QPushButton::clicked, this, [this] { m_flow.cmdGo_Click(); });
    connect(&WebBrowser1, &PageFetcher::DownloadComplete, this,
            [this] { m_flow.WebBrowser1_DownloadComplete(); });
    connect(Label4, &LinkLabel::clicked, this, &frmMain::Label4_Click);
    connect(Label5, &LinkLabel::clicked, this, &frmMain::Label5_Click);
}

void frmMain::Form_Load() {
    Operation op(u"Form_Load"_s, m_reporter);
    op.run([&] {
        op.at(10);
        hide();
        op.at(30);
        WebBrowser1.Navigate(u"about:blank"_s);
        op.at(40);
        m_flow.setStatus(u"Idle"_s);
        op.at(50);
        CenterMe(*this);
        op.at(60);
        show();
    });
}

void frmMain::keyPressEvent(QKeyEvent *event) {
    // Go is the default button: Enter anywhere in the window presses it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        cmdGo->click();
    else
        QWidget::keyPressEvent(event);
}

// The program ends with its window, also in the middle of a lookup.
void frmMain::closeEvent(QCloseEvent *event) {
    m_flow.abandon();
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}

void frmMain::CenterMe(QWidget &form) {
    Operation op(u"CenterMe"_s, m_reporter);
    op.run([&] {
        // A window manager frames a window only when it is first on screen; until then the
        // outer size is the inner one, so centre it again then.
        if (!form.isVisible())
            new OnFirstExpose(form, [this, &form] { CenterMe(form); });
        const QRect screen = form.screen()->geometry();
        const QSize size = form.frameGeometry().size();
        op.at(10);
        const int left = qRound((screen.width() - size.width()) / 2.0f);
        op.at(20);
        const int top = qRound((screen.height() - size.height()) / 2.0f);
        form.move(screen.topLeft() + QPoint(left, top));
    });
}

void frmMain::StartDoc(const QString &target) {
    Operation op(u"StartDoc"_s, m_reporter);
    op.run([&] {
        op.at(10);
        openWebAddress(target);
    });
}

void frmMain::Label4_Click() {
    Operation op(u"Label4_Click"_s, m_reporter);
    op.run([&] {
        op.at(10);
        StartDoc(QuorixPage);
    });
}

void frmMain::Label5_Click() {
    Operation op(u"Label5_Click"_s, m_reporter);
    op.run([&] {
        op.at(10);
        StartDoc(BrackenholdPage);
    });
}

} // namespace quorix
