#pragma once

#include "pacer.h"

#include <QString>
#include <QStringView>

namespace quorix {

// Removes the tags from every line (lines end in CR LF) that contains a "<".
QString stripHTML(QStringView text, const Yield &yield = {},
                  std::chrono::milliseconds yieldInterval = DefaultYieldInterval);

// Removes every tag: a "<" and the first ">" after it, with all between. A ">" that closes
// no "<", and a "<" that no ">" closes, stay as text.
QString stripHTMLFromThisLine(QStringView line, const Yield &yield = {},
                              std::chrono::milliseconds yieldInterval = DefaultYieldInterval);

// stripHTMLFromThisLine, appending to out, for callers that split the lines themselves.
void appendWithoutTags(QStringView line, QString &out, Pacer &pacer);

// Whether text begins with prefix, ignoring letter case.
bool startsWith(QStringView text, QStringView prefix);

} // namespace quorix
