#pragma once

#include <QStringView>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorix {

class LinkLabel;

// What the program's window shows: an address box, the Go button, a status line and the maker's
// links, laid out and styled, with nothing behind them. frmMain gives them their work.
class MainForm : public QWidget {
    Q_OBJECT
public:
    // The maker's site, which the first link shows.
    static constexpr QStringView MakerSite = u"http://www.corvanne.example";

    MainForm();

protected:
    // The controls keep the names failure reports give them; top to bottom:
    QLabel *Label3; // the credit line, the maker's name
    QFrame *Line3;
    QLabel *Label1; // "IP :", the address box's caption
    QLineEdit *txtIP;
    QPushButton *cmdGo;
    QFrame *Line1;
    QLabel *Label2; // the status line
    QFrame *Line2;
    LinkLabel *Label4; // link to the maker's page
    LinkLabel *Label5; // link to the page of the maker's other program

private:
    QRect fromTwips(int left, int top, int width, int height) const;
    QFrame *separator(const char *name, int left, int top, int right);
};

} // namespace quorix
