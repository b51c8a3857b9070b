#include "allocator.h"
#include "frmmain.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    quorix::tuneAllocator();
    // Set before the window exists: window managers and compositors tie it to the desktop entry
    // and its icon by these.
    QApplication::setApplicationName(u"Quorix"_s);
    QApplication::setApplicationVersion(QStringLiteral(QUORIX_VERSION));
    QApplication::setOrganizationName(u"Corvanne Technologies"_s);
    QApplication::setOrganizationDomain(u"corvanne.example"_s);
    QApplication::setDesktopFileName(u"example.corvanne.Quorix"_s);

    QApplication app(argc, argv);
    quorix::frmMain window;
    window.Form_Load();
    return app.exec();
}
