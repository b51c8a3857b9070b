#pragma once

#include "failure.h"

class QWidget;

namespace quorix {

// A modal critical-stop box titled "Quorix" with one OK button and plain text that can be selected
// and copied; returns once it is closed.
void showCriticalMessage(QWidget *parent, const QString &text);

// Shows failure reports over the window.
class MessageBoxReporter final : public FailureReporter {
public:
    explicit MessageBoxReporter(QWidget *parent)
        : m_parent(parent) {}

    void showFailureReport(const QString &reportText) override {
        showCriticalMessage(m_parent, reportText);
    }

private:
    QWidget *m_parent;
};

} // namespace quorix
