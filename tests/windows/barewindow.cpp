// A window with nothing of Quorix in it, built as quorix.exe is: what Qt alone takes to start.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral(" Quorix "));
    window.show();
    return app.exec();
}
