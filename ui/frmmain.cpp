#include "frmmain.h"

#include "accessiblecontrols.h"
#include "desktop.h"
#include "linklabel.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

constexpr int TwipsPerInch = 1440;
const QString MakerSite = u"http://www.corvanne.example"_s;
const QString QuorixPage = MakerSite + u"/softwareDevel/quorixIndex.htm"_s;
const QString BrackenholdPage = MakerSite + u"/softwareDevel/index.htm?brackenhold/wquorix"_s;

QFont labelFont() {
    QFont font(u"Verdana"_s);
    font.setPointSizeF(8.25);
    return font;
}

template<typename Control> Control *named(Control *control, const char *name) {
    control->setObjectName(QLatin1StringView(name));
    return control;
}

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
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , Label3(named(new QLabel(u"Corvanne Technologies"_s, this), "Label3"))
    , Line3(separator("Line3", 120, 260, 3240))
    , Label1(named(new QLabel(u"IP :"_s, this), "Label1"))
    , txtIP(named(new QLineEdit(this), "txtIP"))
    , cmdGo(named(new QPushButton(u"Go"_s, this), "cmdGo"))
    , Line1(separator("Line1", 120, 1080, 3240))
    , Label2(named(new QLabel(this), "Label2"))
    , Line2(separator("Line2", 120, 1560, 3240))
    , Label4(named(new LinkLabel(MakerSite, this), "Label4"))
    , Label5(named(new LinkLabel(u"Click here for Brackenhold Pro"_s, this), "Label5"))
    , m_flow({*this, *txtIP, *cmdGo, *Label2}, WebBrowser1, m_reporter) {
    setObjectName(u"frmMain"_s);
    setWindowTitle(u" Quorix "_s);
    // Every size, so that the icon stays sharp when the desktop scales the window up.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/quorix-%1.png"_s.arg(size));
    setWindowIcon(icon);
    setFixedSize(fromTwips(0, 0, 3375, 2025).size());

    Label3->setGeometry(fromTwips(420, 50, 2535, 255));
    Label1->setGeometry(fromTwips(480, 360, 375, 255));
    txtIP->setGeometry(fromTwips(960, 360, 2295, 300));
    txtIP->setMaxLength(std::numeric_limits<int>::max());
    cmdGo->setGeometry(fromTwips(1020, 720, 1335, 255));
    Label2->setGeometry(fromTwips(360, 1200, 2655, 255));
    Label4->setGeometry(fromTwips(270, 1605, 2820, 255));
    Label5->setGeometry(fromTwips(60, 1800, 3255, 255));

    for (QLabel *label : std::initializer_list<QLabel *>{Label3, Label1, Label2, Label4, Label5}) {
        label->setFont(labelFont());
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont link = labelFont();
    link.setUnderline(true);
    Label4->setFont(link);
    link.setBold(true);
    link.setItalic(true);
    Label5->setFont(link);

    cmdGo->setDefault(true);
    setTabOrder(txtIP, cmdGo);
    setTabOrder(cmdGo, Label4);
    setTabOrder(Label4, Label5);
    txtIP->setFocus();

    installAccessibleControls();
    Label1->setBuddy(txtIP);
    txtIP->setAccessibleName(u"IP address"_s);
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

QRect frmMain::fromTwips(int left, int top, int width, int height) const {
    const auto x = [this](int twips) {
        return qRound(twips * logicalDpiX() / qreal(TwipsPerInch));
    };
    const auto y = [this](int twips) {
        return qRound(twips * logicalDpiY() / qreal(TwipsPerInch));
    };
    return {x(left), y(top), x(width), y(height)};
}

QFrame *frmMain::separator(const char *name, int left, int top, int right) {
    auto *line = named(new QFrame(this), name);
    line->setFrameStyle(QFrame::HLine | QFrame::Plain);
    line->setGeometry(fromTwips(left, top, right - left, 0).adjusted(0, 0, 0, 1));
    return line;
}

} // namespace quorix
