#include "core/NumberTextMemo.h"

#include <cstring>

#include "core/NumberText.h"

namespace tess {

template <typename Make>
const std::string& NumberTextMemo::Text(Form form, long double x, Make make) {
    // The value's own bits: the 64-bit significand and the 16 bits of sign and exponent (an x87
    // long double; other formats give the first 10 bytes, enough to tell their doubles apart).
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &x, sizeof x);
    uint64_t low = 0;
    uint16_t high = 0;
    std::memcpy(&low, bytes, sizeof low);
    std::memcpy(&high, bytes + sizeof low, sizeof high);
    const char separator = formatSettings().DecimalSeparator;
    const uint64_t h = (low ^ (static_cast<uint64_t>(high) << 48) ^ static_cast<uint64_t>(form)) *
                       0x9E3779B97F4A7C15ULL;
    Slot& s = slots_[h >> 56];
    if (s.form == form && s.separator == separator && s.low == low && s.high == high) return s.text;
    std::string text = make(x);  // may throw: the slot stays as it was
    s.form = form;
    s.separator = separator;
    s.low = low;
    s.high = high;
    s.text = std::move(text);
    return s.text;
}

const std::string& NumberTextMemo::General(long double x) {
    return Text(Form::General, x, [](long double v) { return GeneralText(v); });
}

const std::string& NumberTextMemo::Fixed(long double x) {
    return Text(Form::Fixed, x, [](long double v) { return FixedText(v); });
}

}  // namespace tess
