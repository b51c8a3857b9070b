#pragma once

#include <QLabel>

namespace quorix {

// A label that looks and acts like a web link: blue, underlined, a pointing hand, clickable.
// Tab reaches it; Return or Space on it acts as a click.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);

    void click() { emit clicked(); }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorix
