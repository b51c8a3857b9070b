#include "lookuprequest.h"

#include <QRegularExpression>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

const QString RipeServer = u"http://www.ripe.net"_s;
const QString ArinServer = u"http://ws.arin.net"_s;
const QString ApnicServer = u"http://wq.apnic.net"_s;

struct RegistryRow {
    double low;
    double high;
    Registry registry;
};

// First number of the address to registry; the first matching row wins.
constexpr std::array RegistryTable{
    RegistryRow{61, 61, APNIC},   RegistryRow{62, 62, RIPE},        RegistryRow{63, 69, ARIN},
    RegistryRow{80, 81, RIPE},    RegistryRow{128, 192, ARIN},      RegistryRow{193, 196, RIPE},
    RegistryRow{198, 198, ARIN},  RegistryRow{199, 201, ARIN},      RegistryRow{202, 203, APNIC},
    RegistryRow{204, 209, ARIN},  RegistryRow{210, 211, APNIC},     RegistryRow{212, 213, RIPE},
    RegistryRow{214, 215, ARIN},  RegistryRow{216, 216, ARIN},      RegistryRow{217, 217, RIPE},
    RegistryRow{218, 221, APNIC}, RegistryRow{222, INFINITY, ARIN},
};

} // namespace

std::optional<double> numericValue(const QString &text) {
    static const QRegularExpression number(u"\\A *[+-]?[0-9]+(?:[eE][+-]?[0-9]+)? *\\z"_s);
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Qt also flags an underflow to zero, which is still a number.
    if (!ok && std::isinf(value))
        return std::nullopt;
    return value;
}

AddressCheck checkAddress(const QString &addressText) {
    if (addressText.isEmpty())
        return {10, {}};
    const QStringList parts = addressText.split(u'.');
    if (parts.size() != 4)
        return {70, {}};
    bool allNumeric = true;
    for (const QString &part : parts)
        allNumeric = numericValue(part).has_value() && allNumeric;
    if (!allNumeric)
        return {110, {}};
    return {0, parts};
}

Registry chooseRegistry(const QString &firstPart) {
    const double firstNumber = numericValue(firstPart).value_or(NAN);
    for (const RegistryRow &row : RegistryTable) {
        if (row.low <= firstNumber && firstNumber <= row.high)
            return row.registry;
    }
    return NoRegistry;
}

LookupRequest lookupRequestFor(Registry registry, const QString &addressText) {
    switch (registry) {
    case RIPE:
        return {RIPE, RipeServer,
                u"/perl/whois?form_type=simple&full_query_string=&searchtext="_s + addressText};
    case ARIN:
        return {ARIN, ArinServer, u"/cgi-bin/whois.pl?queryinput="_s + addressText};
    case APNIC:
        return {APNIC, ApnicServer, u"/apnic-bin/whois.pl?searchtext="_s + addressText};
    case NoRegistry:
        break;
    }
    return {};
}

} // namespace quorix
