#pragma once

#include <QString>

// A RIPE page with the record on four very long lines of tags: with the default 12,500
// entries per line, about 8 MB with 200,000 tags. It is padded with a comment before the
// record to pageChars when that is larger.
inline QString largeRipePage(int entriesPerLine = 12'500, qsizetype pageChars = 0) {
    using namespace Qt::StringLiterals;
    constexpr int Lines = 4;
    const QString entry =
        u"<b>remarks</b>:   <a href=\"http://www.example.net/network/coordination/centre\">"
        "Example Network Coordination Centre, Main Street 1, Example Town</a>  "_s;
    QString page = u"<pre><b><u>inetnum</u></b>:      193.0.0.0 - 193.0.7.255\n"_s;
    page.reserve(Lines * entriesPerLine * entry.size() + 1024);
    for (int line = 0; line < Lines; ++line) {
        for (int i = 0; i < entriesPerLine; ++i)
            page += entry;
        page += u'\n';
    }
    page += u"</pre>\n<p>Bold: Object type. Underline: Primary key.</p>\n</body></html>\n"_s;
    QString head = u"<html><head><title>RIPE Database Query</title></head>\n<body>\n"_s;
    const qsizetype padding = pageChars - head.size() - page.size() - 10;
    if (padding > 0)
        head += u"<!-- "_s + QString(padding, u'-') + u" -->\n"_s;
    return head + page;
}
