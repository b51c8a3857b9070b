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

// stripHTML of the text with its line breaks evened out first (a lone LF becomes CR LF, a lone
// CR stays), without an evened copy of the text.
QString stripHTMLWithEvenLineBreaks(QStringView text, const Yield &yield = {});

// Whether text begins with prefix, ignoring letter case.
bool startsWith(QStringView text, QStringView prefix);

} // namespace quorix
