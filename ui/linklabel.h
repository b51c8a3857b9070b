#pragma once

#include <QLabel>

namespace quorix {

// A label that looks and acts like a web link: blue, underlined, a pointing hand, clickable.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace quorix
