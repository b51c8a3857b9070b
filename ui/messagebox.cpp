#include "messagebox.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace quorix {

void showCriticalMessage(QWidget *parent, const QString &text) {
    QMessageBox box(QMessageBox::Critical, u"Quorix"_s, text, QMessageBox::Ok, parent);
    // A failure report can be copied into a message to someone who can help.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A report may quote a server or a file name: never read as markup, whatever its first line.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace quorix
