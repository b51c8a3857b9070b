#include "linklabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace quorix {

namespace {

QColor linkColour(const QPalette &palette) {
    // Pure blue is the web's link on white; on a dark window it would all but vanish, and the
    // system's own link colour is not always lighter there (Windows 11's style under some
    // accents), so there a light blue of the same hue takes its place.
    const bool lightWindow = palette.color(QPalette::Window).lightness() >= 128;
    return lightWindow ? QColor(0, 0, 255) : QColor::fromHsl(240, 255, 192);
}

} // namespace

LinkLabel::LinkLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent) {
    takeLinkColour();
    setCursor(Qt::PointingHandCursor);
    // Tab only: a mouse click leaves the focus, and so the window's look, as it was.
    setFocusPolicy(Qt::TabFocus);
}

void LinkLabel::takeLinkColour() {
    const QColor colour = linkColour(palette());
    if (palette().color(QPalette::WindowText) == colour)
        return;
    QPalette linked = palette();
    linked.setColor(QPalette::WindowText, colour);
    setPalette(linked);
}

void LinkLabel::changeEvent(QEvent *event) {
    // The user switched Windows between light and dark apps: the window's palette changed.
    if (event->type() == QEvent::PaletteChange)
        takeLinkColour();
    QLabel::changeEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        click();
        event->accept();
        break;
    default:
        QLabel::keyPressEvent(event);
    }
}

// A dotted frame around the text, in the link's colour, whatever the style draws for labels.
void LinkLabel::paintEvent(QPaintEvent *event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    const QRect textRect = QStyle::alignedRect(layoutDirection(), alignment(),
                                               fontMetrics().size(0, text()), contentsRect());
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.drawRect(textRect.adjusted(-2, 0, 1, -1) & rect().adjusted(0, 0, -1, -1));
}

} // namespace quorix
