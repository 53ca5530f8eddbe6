/*
 * Builds JSON strings and numbers as text. String walks its input byte by byte: ASCII is copied or
 * escaped, a valid UTF-8 sequence found by Utf8Length is copied whole, and a leftover byte is
 * mapped to a code point that Append encodes. NumberFromText parses a decimal text and hands the
 * double to Number, so both sources give the same spelling.
 */
#include "cli/Json.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tess::cli::json {

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page leaves the byte undefined (written as U+FFFD).
constexpr char16_t kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Encodes one code point as UTF-8, six bits per continuation byte: 0x20AC takes the three-byte
// branch and becomes E2 82 AC.
void Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The length of the valid UTF-8 sequence at text[i], or 0 (overlong forms, surrogates and code
// points beyond U+10FFFF are not valid).
size_t Utf8Length(std::string_view text, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char c = b(0);
    size_t n = 0;
    // Starting at 0xC2 leaves out C0 and C1, which could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 AF has the right shape but decodes to 0x2F,
    // below 0x800.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

std::string String(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7F) {
                static const char* hex = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        char32_t cp = 0;
        if (const size_t n = Utf8Length(text, i, cp)) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        // From 0xA0 up the byte equals its code point, so a lone 0xB7 is written as C2 B7. Only
        // this one byte is consumed; the next may still start a valid sequence.
        const char32_t single = c < 0xA0 ? kCp1252[c - 0x80] : c;
        Append(out, single ? single : 0xFFFD);
        ++i;
    }
    return out + "\"";
}

std::string Number(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[64];
    // Adding 0.0 turns -0.0 into 0, so no "-0" is written. to_chars adds no terminating NUL, hence
    // the length from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, value + 0.0);
    return std::string(buf, r.ptr);
}

std::optional<std::string> NumberFromText(std::string_view text, char decimalSeparator) {
    std::string t(text);
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.erase(0, 1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    for (char& ch : t)
        if (ch == decimalSeparator) ch = '.';
    // Keeps out "inf" and "nan", which from_chars would otherwise accept.
    if (t.empty() || t.find_first_not_of("+-.0123456789eE") != std::string::npos)
        return std::nullopt;
    // from_chars takes no leading '+'.
    if (t.front() == '+') t.erase(0, 1);
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be used up: "1.2.3" stops at the second point and gives nothing, as does
    // "1e999", which is out of range.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return Number(v);
}

}  // namespace tess::cli::json
