#pragma once

#include <QString>
#include <QStringView>
#include <chrono>
#include <functional>

namespace quorix {

// Lets the caller's event loop run during long work. It is called at most about once per
// yield interval.
using Yield = std::function<void()>;
constexpr std::chrono::milliseconds DefaultYieldInterval{16};

// Removes the tags from every line (lines end in CR LF) that contains a "<".
QString stripHTML(QStringView text, const Yield &yield = {},
                  std::chrono::milliseconds yieldInterval = DefaultYieldInterval);

// Removes every tag: a "<" and the first ">" after it, with all between. A ">" that closes
// no "<", and a "<" that no ">" closes, stay as text.
QString stripHTMLFromThisLine(QStringView line, const Yield &yield = {},
                              std::chrono::milliseconds yieldInterval = DefaultYieldInterval);

// Whether text begins with prefix, ignoring letter case.
bool startsWith(QStringView text, QStringView prefix);

} // namespace quorix
