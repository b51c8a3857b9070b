#include "mainform.h"

#include "accessiblecontrols.h"
#include "linklabel.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

constexpr int TwipsPerInch = 1440;

QFont labelFont() {
    QFont font(u"Verdana"_s);
    font.setPointSizeF(8.25);
    return font;
}

template<typename Control> Control *named(Control *control, const char *name) {
    control->setObjectName(QLatin1StringView(name));
    return control;
}

} // namespace

MainForm::MainForm()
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
    , Label4(named(new LinkLabel(MakerSite.toString(), this), "Label4"))
    , Label5(named(new LinkLabel(u"Click here for Brackenhold Pro"_s, this), "Label5")) {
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
}

QRect MainForm::fromTwips(int left, int top, int width, int height) const {
    const auto x = [this](int twips) {
        return qRound(twips * logicalDpiX() / qreal(TwipsPerInch));
    };
    const auto y = [this](int twips) {
        return qRound(twips * logicalDpiY() / qreal(TwipsPerInch));
    };
    return {x(left), y(top), x(width), y(height)};
}

QFrame *MainForm::separator(const char *name, int left, int top, int right) {
    auto *line = named(new QFrame(this), name);
    line->setFrameStyle(QFrame::HLine | QFrame::Plain);
    line->setGeometry(fromTwips(left, top, right - left, 0).adjusted(0, 0, 0, 1));
    return line;
}

} // namespace quorix
