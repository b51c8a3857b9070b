#pragma once

#include "browsercontrol.h"
#include "failure.h"

#include <QTest>
#include <optional>

namespace quorix::test {

// The Failure the control's innerhtml throws; none when it gives a page.
inline std::optional<Failure> failureOf(const BrowserControl &control) {
    try {
        control.innerhtml();
    } catch (const Failure &failure) {
        return failure;
    }
    return std::nullopt;
}

} // namespace quorix::test

// Fails the test row unless the control's load failed with this number and description.
#define QCOMPARE_FAILURE(control, expectedNumber, expectedDescription)                             \
    do {                                                                                           \
        const std::optional<quorix::Failure> failure_ = quorix::test::failureOf(control);          \
        QVERIFY2(failure_.has_value(), "the load did not fail");                                   \
        QCOMPARE(failure_->number, int(expectedNumber));                                           \
        QCOMPARE(failure_->description, QString(expectedDescription));                             \
    } while (false)

// Fails the test row unless the control's load brought a page, naming the failure otherwise.
#define QVERIFY_NO_FAILURE(control)                                                                \
    do {                                                                                           \
        const std::optional<quorix::Failure> failure_ = quorix::test::failureOf(control);          \
        QVERIFY2(!failure_, failure_ ? qPrintable(failure_->description) : "");                    \
    } while (false)
