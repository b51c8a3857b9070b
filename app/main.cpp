#include "frmmain.h"

#include <QApplication>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    // Set before the window exists: window managers and compositors tie it to the desktop entry
    // and its icon by these.
    QApplication::setApplicationName(u"Quorix"_s);
    QApplication::setApplicationVersion(QStringLiteral(QUORIX_VERSION));
    QApplication::setOrganizationName(u"Corvanne Technologies"_s);
    QApplication::setOrganizationDomain(u"corvanne.example"_s);
    QApplication::setDesktopFileName(u"example.corvanne.Quorix"_s);

#ifdef __GLIBC__
    // A page takes a few blocks of many megabytes. glibc would raise its threshold for giving
    // such blocks back on each free and keep the next ones in the heap; a fixed threshold
    // returns them to the system at once, so a lookup's peak stays near what it holds.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif

    QApplication app(argc, argv);
    quorix::frmMain window;
    window.Form_Load();
    return app.exec();
}
