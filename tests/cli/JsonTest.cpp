// The one JSON writer of tessaline-cli: strings always valid UTF-8 (single-byte data read as
// Windows-1252), numbers always valid JSON numbers, checked with an independent strict reader.
#include <gtest/gtest.h>

#include "JsonCheck.h"
#include "cli/Json.h"

namespace tess::testing {
namespace {

TEST(Json, StringsAreValidUtf8) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    // Literals are split after \xB7 because a hex escape would swallow the 6 that follows. Input
    // that is not valid UTF-8 is expected byte by byte as Windows-1252: the cut E2 82 becomes
    // U+00E2 and U+201A, and 81, which has no character there, becomes U+FFFD.
    const std::vector<Case> cases = {
        {"plain", "water", "\"water\""},
        {"quote, backslash, control", "a\"b\\c\td\x7f", "\"a\\\"b\\\\c\\u0009d\\u007f\""},
        {"UTF-8 passes",
         "C30H24Cl2N6Ru\xC2\xB7"
         "6H2O \xC3\x97",
         "\"C30H24Cl2N6Ru\xC2\xB7"
         "6H2O \xC3\x97\""},
        {"a Latin-1 middle dot",
         "Cl2\xB7"
         "6H2O",
         "\"Cl2\xC2\xB7"
         "6H2O\""},
        {"Windows-1252 euro and e acute", "\x80\xE9", "\"\xE2\x82\xAC\xC3\xA9\""},
        {"an undefined byte", "a\x81", "\"a\xEF\xBF\xBD\""},
        {"a cut sequence", "\xE2\x82", "\"\xC3\xA2\xE2\x80\x9A\""},
        {"an overlong slash", "\xC0\xAF", "\"\xC3\x80\xC2\xAF\""},
        {"a surrogate", "\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\xE2\x82\xAC\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string s = cli::json::String(c.in);
        EXPECT_EQ(s, c.out);
        // The exact comparison would pass a wrong expectation that the writer shares; the separate
        // reader would still refuse it if it were not JSON.
        EXPECT_TRUE(JsonCheck::Lines(s));
    }
}

TEST(Json, NumbersWhateverTheirSpelling) {
    struct Case {
        std::string text;
        char separator;
        std::optional<std::string> out;
    };
    // An empty out means the text is refused. The same comma is a decimal mark in " 11,20 " but
    // makes "4,88" no number when the separator is a full stop. 1e999 is beyond a double's range,
    // and "1e-05" is valid because JSON allows zeros at the start of an exponent.
    const std::vector<Case> cases = {
        {"48.10", '.', "48.1"},       {"048.10", '.', "48.1"},
        {".481e2", '.', "48.1"},      {"48.", '.', "48"},
        {"+4.88", '.', "4.88"},       {" 11,20 ", ',', "11.2"},
        {"1e-5", '.', "1e-05"},       {"-0", '.', "0"},
        {"4,88", '.', std::nullopt},  {"", '.', std::nullopt},
        {"1e999", '.', std::nullopt}, {"nan", '.', std::nullopt},
        {"0x10", '.', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto n = cli::json::NumberFromText(c.text, c.separator);
        EXPECT_EQ(n, c.out);
        if (n) EXPECT_TRUE(JsonCheck::Lines(*n));
    }
    // JSON has no spelling for infinity, so null is written in its place.
    EXPECT_EQ(cli::json::Number(1.0 / 0.0), "null");
}

}  // namespace
}  // namespace tess::testing
