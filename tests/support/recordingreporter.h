#pragma once

#include "failure.h"

#include <QStringList>

// Keeps the failure reports instead of showing them.
class RecordingReporter final : public quorix::FailureReporter {
public:
    void showFailureReport(const QString &reportText) override { reports.append(reportText); }

    QStringList reports;
};
