#include "frmmain.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    quorix::frmMain window;
    window.Form_Load();
    return app.exec();
}
