// The fair baseline of quorix.exe's start (scripts/windows-startup.sh): Quorix's window with its
// controls, look and status as it shows them, built as quorix.exe is, without the lookups behind
// them.
#include "mainform.h"

#include <QApplication>
#include <QLabel>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    quorix::MainForm window;
    window.findChild<QLabel *>(u"Label2"_s)->setText(u"(Idle)"_s);
    window.show();
    return app.exec();
}
