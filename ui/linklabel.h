#pragma once

#include <QLabel>

namespace quorix {

// A label that looks and acts like a web link: blue (a light one on a dark window), underlined,
// a pointing hand, clickable.
// Tab reaches it; Return or Space on it acts as a click.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);

    void click() { emit clicked(); }

signals:
    void clicked();

protected:
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void takeLinkColour();
};

} // namespace quorix
