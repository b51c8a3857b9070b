#include "encoding.h"

#include <QByteArray>
#include <algorithm>
#include <iterator>
#include <string_view>

namespace quorix {

namespace {

using enum Encoding::Kind;

// The Standard's encodings without a Windows code page (ISO-8859-10, -14 and -16, and
// x-user-defined) are left out, so a page behaves the same on every platform.
constexpr Encoding Utf8{"UTF-8", 65001, Unicode};
constexpr Encoding Ibm866{"IBM866", 866, SingleByte};
constexpr Encoding Iso8859_2{"ISO-8859-2", 28592, SingleByte};
constexpr Encoding Iso8859_3{"ISO-8859-3", 28593, SingleByte};
constexpr Encoding Iso8859_4{"ISO-8859-4", 28594, SingleByte};
constexpr Encoding Iso8859_5{"ISO-8859-5", 28595, SingleByte};
constexpr Encoding Iso8859_6{"ISO-8859-6", 28596, SingleByte};
constexpr Encoding Iso8859_7{"ISO-8859-7", 28597, SingleByte};
constexpr Encoding Iso8859_8{"ISO-8859-8", 28598, SingleByte};
// Logical order differs from visual order only in how the text is shown, not in its bytes.
constexpr Encoding Iso8859_8I{"ISO-8859-8-I", 28598, SingleByte};
constexpr Encoding Iso8859_13{"ISO-8859-13", 28603, SingleByte};
constexpr Encoding Iso8859_15{"ISO-8859-15", 28605, SingleByte};
constexpr Encoding Koi8R{"KOI8-R", 20866, SingleByte};
constexpr Encoding Koi8U{"KOI8-U", 21866, SingleByte};
constexpr Encoding Macintosh{"macintosh", 10000, SingleByte};
constexpr Encoding Windows874{"windows-874", 874, SingleByte};
constexpr Encoding Windows1250{"windows-1250", 1250, SingleByte};
constexpr Encoding Windows1251{"windows-1251", 1251, SingleByte};
constexpr Encoding Windows1252{"windows-1252", 1252, SingleByte};
constexpr Encoding Windows1253{"windows-1253", 1253, SingleByte};
constexpr Encoding Windows1254{"windows-1254", 1254, SingleByte};
constexpr Encoding Windows1255{"windows-1255", 1255, SingleByte};
constexpr Encoding Windows1256{"windows-1256", 1256, SingleByte};
constexpr Encoding Windows1257{"windows-1257", 1257, SingleByte};
constexpr Encoding Windows1258{"windows-1258", 1258, SingleByte};
constexpr Encoding MacCyrillic{"x-mac-cyrillic", 10007, SingleByte};
constexpr Encoding Gbk{"GBK", 936, MultiByte};
constexpr Encoding Gb18030{"gb18030", 54936, MultiByte};
constexpr Encoding Big5{"Big5", 950, MultiByte};
constexpr Encoding EucJp{"EUC-JP", 20932, MultiByte};
constexpr Encoding Iso2022Jp{"ISO-2022-JP", 50220, Escaped};
constexpr Encoding ShiftJis{"Shift_JIS", 932, MultiByte};
constexpr Encoding EucKr{"windows-949", 949, MultiByte};
constexpr Encoding Utf16BE{"UTF-16BE", 1201, Unicode};
constexpr Encoding Utf16LE{"UTF-16LE", 1200, Unicode};

struct Label {
    std::string_view label;
    const Encoding &encoding;
};

// The Standard's labels, in byte order.
// clang-format off
constexpr Label Labels[] = {
    {"866", Ibm866}, {"ansi_x3.4-1968", Windows1252}, {"arabic", Iso8859_6},
    {"ascii", Windows1252}, {"asmo-708", Iso8859_6}, {"big5", Big5}, {"big5-hkscs", Big5},
    {"chinese", Gbk}, {"cn-big5", Big5}, {"cp1250", Windows1250}, {"cp1251", Windows1251},
    {"cp1252", Windows1252}, {"cp1253", Windows1253}, {"cp1254", Windows1254},
    {"cp1255", Windows1255}, {"cp1256", Windows1256}, {"cp1257", Windows1257},
    {"cp1258", Windows1258}, {"cp819", Windows1252}, {"cp866", Ibm866}, {"csbig5", Big5},
    {"cseuckr", EucKr}, {"cseucpkdfmtjapanese", EucJp}, {"csgb2312", Gbk}, {"csibm866", Ibm866},
    {"csiso2022jp", Iso2022Jp}, {"csiso58gb231280", Gbk}, {"csiso88596e", Iso8859_6},
    {"csiso88596i", Iso8859_6}, {"csiso88598e", Iso8859_8}, {"csiso88598i", Iso8859_8I},
    {"csisolatin1", Windows1252}, {"csisolatin2", Iso8859_2}, {"csisolatin3", Iso8859_3},
    {"csisolatin4", Iso8859_4}, {"csisolatin5", Windows1254}, {"csisolatin9", Iso8859_15},
    {"csisolatinarabic", Iso8859_6}, {"csisolatincyrillic", Iso8859_5},
    {"csisolatingreek", Iso8859_7}, {"csisolatinhebrew", Iso8859_8}, {"cskoi8r", Koi8R},
    {"csksc56011987", EucKr}, {"csmacintosh", Macintosh}, {"csshiftjis", ShiftJis},
    {"csunicode", Utf16LE}, {"cyrillic", Iso8859_5}, {"dos-874", Windows874},
    {"ecma-114", Iso8859_6}, {"ecma-118", Iso8859_7}, {"elot_928", Iso8859_7}, {"euc-jp", EucJp},
    {"euc-kr", EucKr}, {"gb18030", Gb18030}, {"gb2312", Gbk}, {"gb_2312", Gbk},
    {"gb_2312-80", Gbk}, {"gbk", Gbk}, {"greek", Iso8859_7}, {"greek8", Iso8859_7},
    {"hebrew", Iso8859_8}, {"ibm819", Windows1252}, {"ibm866", Ibm866},
    {"iso-10646-ucs-2", Utf16LE}, {"iso-2022-jp", Iso2022Jp}, {"iso-8859-1", Windows1252},
    {"iso-8859-11", Windows874}, {"iso-8859-13", Iso8859_13}, {"iso-8859-15", Iso8859_15},
    {"iso-8859-2", Iso8859_2}, {"iso-8859-3", Iso8859_3}, {"iso-8859-4", Iso8859_4},
    {"iso-8859-5", Iso8859_5}, {"iso-8859-6", Iso8859_6}, {"iso-8859-6-e", Iso8859_6},
    {"iso-8859-6-i", Iso8859_6}, {"iso-8859-7", Iso8859_7}, {"iso-8859-8", Iso8859_8},
    {"iso-8859-8-e", Iso8859_8}, {"iso-8859-8-i", Iso8859_8I}, {"iso-8859-9", Windows1254},
    {"iso-ir-100", Windows1252}, {"iso-ir-101", Iso8859_2}, {"iso-ir-109", Iso8859_3},
    {"iso-ir-110", Iso8859_4}, {"iso-ir-126", Iso8859_7}, {"iso-ir-127", Iso8859_6},
    {"iso-ir-138", Iso8859_8}, {"iso-ir-144", Iso8859_5}, {"iso-ir-148", Windows1254},
    {"iso-ir-149", EucKr}, {"iso-ir-58", Gbk}, {"iso8859-1", Windows1252},
    {"iso8859-11", Windows874}, {"iso8859-13", Iso8859_13}, {"iso8859-15", Iso8859_15},
    {"iso8859-2", Iso8859_2}, {"iso8859-3", Iso8859_3}, {"iso8859-4", Iso8859_4},
    {"iso8859-5", Iso8859_5}, {"iso8859-6", Iso8859_6}, {"iso8859-7", Iso8859_7},
    {"iso8859-8", Iso8859_8}, {"iso8859-9", Windows1254}, {"iso88591", Windows1252},
    {"iso885911", Windows874}, {"iso885913", Iso8859_13}, {"iso885915", Iso8859_15},
    {"iso88592", Iso8859_2}, {"iso88593", Iso8859_3}, {"iso88594", Iso8859_4},
    {"iso88595", Iso8859_5}, {"iso88596", Iso8859_6}, {"iso88597", Iso8859_7},
    {"iso88598", Iso8859_8}, {"iso88599", Windows1254}, {"iso_8859-1", Windows1252},
    {"iso_8859-15", Iso8859_15}, {"iso_8859-1:1987", Windows1252}, {"iso_8859-2", Iso8859_2},
    {"iso_8859-2:1987", Iso8859_2}, {"iso_8859-3", Iso8859_3}, {"iso_8859-3:1988", Iso8859_3},
    {"iso_8859-4", Iso8859_4}, {"iso_8859-4:1988", Iso8859_4}, {"iso_8859-5", Iso8859_5},
    {"iso_8859-5:1988", Iso8859_5}, {"iso_8859-6", Iso8859_6}, {"iso_8859-6:1987", Iso8859_6},
    {"iso_8859-7", Iso8859_7}, {"iso_8859-7:1987", Iso8859_7}, {"iso_8859-8", Iso8859_8},
    {"iso_8859-8:1988", Iso8859_8}, {"iso_8859-9", Windows1254}, {"iso_8859-9:1989", Windows1254},
    {"koi", Koi8R}, {"koi8", Koi8R}, {"koi8-r", Koi8R}, {"koi8-ru", Koi8U}, {"koi8-u", Koi8U},
    {"koi8_r", Koi8R}, {"korean", EucKr}, {"ks_c_5601-1987", EucKr}, {"ks_c_5601-1989", EucKr},
    {"ksc5601", EucKr}, {"ksc_5601", EucKr}, {"l1", Windows1252}, {"l2", Iso8859_2},
    {"l3", Iso8859_3}, {"l4", Iso8859_4}, {"l5", Windows1254}, {"l9", Iso8859_15},
    {"latin1", Windows1252}, {"latin2", Iso8859_2}, {"latin3", Iso8859_3}, {"latin4", Iso8859_4},
    {"latin5", Windows1254}, {"logical", Iso8859_8I}, {"mac", Macintosh}, {"macintosh", Macintosh},
    {"ms932", ShiftJis}, {"ms_kanji", ShiftJis}, {"shift-jis", ShiftJis}, {"shift_jis", ShiftJis},
    {"sjis", ShiftJis}, {"sun_eu_greek", Iso8859_7}, {"tis-620", Windows874}, {"ucs-2", Utf16LE},
    {"unicode", Utf16LE}, {"unicode-1-1-utf-8", Utf8}, {"unicode11utf8", Utf8},
    {"unicode20utf8", Utf8}, {"unicodefeff", Utf16LE}, {"unicodefffe", Utf16BE},
    {"us-ascii", Windows1252}, {"utf-16", Utf16LE}, {"utf-16be", Utf16BE}, {"utf-16le", Utf16LE},
    {"utf-8", Utf8}, {"utf8", Utf8}, {"visual", Iso8859_8}, {"windows-1250", Windows1250},
    {"windows-1251", Windows1251}, {"windows-1252", Windows1252}, {"windows-1253", Windows1253},
    {"windows-1254", Windows1254}, {"windows-1255", Windows1255}, {"windows-1256", Windows1256},
    {"windows-1257", Windows1257}, {"windows-1258", Windows1258}, {"windows-31j", ShiftJis},
    {"windows-874", Windows874}, {"windows-949", EucKr}, {"x-cp1250", Windows1250},
    {"x-cp1251", Windows1251}, {"x-cp1252", Windows1252}, {"x-cp1253", Windows1253},
    {"x-cp1254", Windows1254}, {"x-cp1255", Windows1255}, {"x-cp1256", Windows1256},
    {"x-cp1257", Windows1257}, {"x-cp1258", Windows1258}, {"x-euc-jp", EucJp}, {"x-gbk", Gbk},
    {"x-mac-cyrillic", MacCyrillic}, {"x-mac-roman", Macintosh}, {"x-mac-ukrainian", MacCyrillic},
    {"x-sjis", ShiftJis}, {"x-unicode20utf8", Utf8}, {"x-x-big5", Big5},
};
// clang-format on

static_assert(std::ranges::is_sorted(Labels, {}, &Label::label));

} // namespace

const Encoding *encodingForLabel(QByteArrayView label) {
    const QByteArray key = label.trimmed().toByteArray().toLower();
    const std::string_view wanted(key.constData(), key.size());
    const auto *found = std::ranges::lower_bound(Labels, wanted, {}, &Label::label);
    return found != std::end(Labels) && found->label == wanted ? &found->encoding : nullptr;
}

const Encoding &utf8Encoding() {
    return Utf8;
}

const Encoding &windows1252Encoding() {
    return Windows1252;
}

qsizetype sliceEnd(QByteArrayView bytes, qsizetype from, qsizetype to, Encoding::Kind kind) {
    if (to >= bytes.size() || kind == Unicode || kind == SingleByte)
        return std::min(to, bytes.size());
    const auto *begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = begin + bytes.size();
    // A multi-byte slice ends after its boundary byte, an escaped one before it.
    const auto isBoundary = [kind](unsigned char byte) {
        return kind == MultiByte ? byte < 0x30 : byte == 0x1b;
    };
    const qsizetype after = kind == MultiByte ? 1 : 0;
    const std::reverse_iterator<const unsigned char *> last(begin + to + 1 - after);
    const std::reverse_iterator<const unsigned char *> first(begin + from + 1 - after);
    if (const auto before = std::find_if(last, first, isBoundary); before != first)
        return (before.base() - 1 - begin) + after;
    const auto next = std::find_if(begin + to + 1 - after, end, isBoundary);
    return next == end ? bytes.size() : (next - begin) + after;
}

} // namespace quorix
