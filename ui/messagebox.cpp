#include "messagebox.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace quorix {

void showCriticalMessage(QWidget *parent, const QString &text) {
    QMessageBox box(QMessageBox::Critical, u"Quorix"_s, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace quorix
