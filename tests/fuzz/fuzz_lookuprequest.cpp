// Any address text through the address check, the registry choice and the query address.
// A text that is accepted holds only characters that keep the report directly in its folder
// and cannot add a part to the registry's query.
#include "fuzzcheck.h"
#include "lookuprequest.h"
#include "reportplaces.h"

#include <QFileInfo>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace Qt::StringLiterals;
using namespace quorix;

namespace {

const QString Home = u"/fuzz-home"_s;

bool isAddressCharacter(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u' ' || c == u'+' || c == u'-' || c == u'e' ||
           c == u'E' || c == u'.';
}

void lookUp(const QString &text) {
    const AddressCheck address = checkAddress(text);
    if (!address.isValid()) {
        check(address.parts.isEmpty(), "a rejected text has no parts");
        return;
    }
    check(address.parts.size() == 4, "an accepted text has four parts");
    check(std::all_of(text.begin(), text.end(), isAddressCharacter),
          "an accepted text holds only digits, blanks, signs, exponents and dots");

    const Registry registry = chooseRegistry(address.parts.first());
    const LookupRequest request = lookupRequestFor(registry, text);
    check(request.registryChoice == registry, "the request keeps the registry");
    if (registry == NoRegistry) {
        check(request.queryAddress().isEmpty(), "no registry, no query address");
    } else {
        check(request.serverBase.startsWith(u"http://"_s), "the server is a web address");
        check(request.queryPath.endsWith(u'=' + text), "the text is the query's last value");
    }

    const QFileInfo report(reportPlaces(text).first());
    check(report.path() == Home, "the report stands directly in the home folder");
    check(report.fileName() == text + u".txt"_s, "the report is named after the text");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qputenv("HOME", Home.toLocal8Bit());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto *bytes = reinterpret_cast<const char *>(data);
    lookUp(QString::fromUtf8(bytes, qsizetype(size)));
    // Also as UTF-16, which reaches every character the address box can hold.
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), bytes, size / 2 * sizeof(QChar));
    lookUp(utf16);
    return 0;
}
