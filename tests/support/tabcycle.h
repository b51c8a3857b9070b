#pragma once

#include <QApplication>
#include <QList>
#include <QTest>
#include <QWidget>

// The widgets Tab takes the focus to from start, start first, round to it again; empty when Tab
// never comes back to it.
inline QList<QWidget *> tabCycleFrom(QWidget *start) {
    start->setFocus();
    QList<QWidget *> cycle{start};
    for (int step = 0; step < 10; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == start)
            return cycle;
        cycle.append(QApplication::focusWidget());
    }
    return {};
}
