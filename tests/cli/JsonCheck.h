/*
 * Checks JSON by recursive descent over one line at a time. Lines cuts the text at newlines and
 * gives each non-empty line its own reader, whose position i_ the parsing methods share and move
 * forward. Value picks a method from the next byte, and Object and Array call Value again for
 * their members. A method that returns true leaves i_ just past what it read; on false the whole
 * check stops, so i_ is never wound back. Nothing is decoded or kept beyond the keys of the open
 * objects.
 */
#pragma once
// A strict reader of JSON texts (RFC 8259) for the tests: true when the text is one or more JSON
// values, one per line, in valid UTF-8, no object giving a key twice. Written apart from the writer
// it checks.
#include <cctype>
#include <set>
#include <string>

namespace tess::testing {

class JsonCheck {
  public:
    // Every non-empty line of `text` a JSON value.
    static bool Lines(const std::string& text, std::string* why = nullptr) {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            if (!line.empty()) {
                JsonCheck c(line);
                // Value stops after one complete value, so only spaces may follow it: "1 2" fails
                // at byte 2. The comma expression skips those spaces before i_ is compared.
                if (!c.Value() || (c.Space(), c.i_ != line.size())) {
                    if (why) *why = "at byte " + std::to_string(c.i_) + " of: " + line;
                    return false;
                }
            }
            // Without a final newline end is the text's size, so start passes it and the loop
            // ends.
            start = end + 1;
        }
        return true;
    }

  private:
    explicit JsonCheck(const std::string& t) : t_(t) {}
    bool More() const { return i_ < t_.size(); }
    // The end of the text reads as 0, which no grammar branch accepts, so cut-off input fails
    // without a separate test. Unsigned, because the UTF-8 ranges compare bytes above 0x7F.
    unsigned char Peek() const { return More() ? static_cast<unsigned char>(t_[i_]) : 0; }
    void Space() {
        while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n'))
            ++i_;
    }
    bool Word(const char* w) {
        const std::string s(w);
        if (t_.compare(i_, s.size(), s) != 0) return false;
        i_ += s.size();
        return true;
    }
    bool Value() {
        Space();
        switch (Peek()) {
            case '{':
                return Object();
            case '[':
                return Array();
            case '"':
                return String();
            case 't':
                return Word("true");
            case 'f':
                return Word("false");
            case 'n':
                return Word("null");
            default:
                // Anything unexpected lands here too, and Number refuses it unless it begins with
                // a minus or a digit.
                return Number();
        }
    }
    bool Object() {
        ++i_;
        Space();
        // The empty object is settled before the loop, which demands a key each time round; so
        // {"a":1,} is refused at its closing brace.
        if (Peek() == '}') return ++i_, true;
        // A key given twice is refused: every reader keeps one of the two and loses the other.
        std::set<std::string> keys;
        for (;;) {
            Space();
            const size_t key = i_;
            if (Peek() != '"' || !String()) return false;
            // The slice is the key as spelled, quotes included, since String has moved i_ past the
            // closing quote.
            if (!keys.insert(t_.substr(key, i_ - key)).second) return false;
            Space();
            if (Peek() != ':') return false;
            ++i_;
            if (!Value()) return false;
            Space();
            if (Peek() == '}') return ++i_, true;
            if (Peek() != ',') return false;
            ++i_;
        }
    }
    bool Array() {
        ++i_;
        Space();
        if (Peek() == ']') return ++i_, true;
        for (;;) {
            // After a comma a value must follow: in [1,] Value meets the bracket and fails.
            if (!Value()) return false;
            Space();
            if (Peek() == ']') return ++i_, true;
            if (Peek() != ',') return false;
            ++i_;
        }
    }
    bool String() {
        ++i_;
        while (More()) {
            const unsigned char c = Peek();
            if (c == '"') return ++i_, true;
            // Control characters must come escaped; a raw 0x7F is allowed.
            if (c < 0x20) return false;
            if (c == '\\') {
                ++i_;
                const unsigned char e = Peek();
                if (e == 'u') {
                    // i_ stands on the u. Past the end 'x' is tested instead, which is no hex
                    // digit, so a short escape fails.
                    for (int k = 1; k <= 4; ++k)
                        if (!std::isxdigit(i_ + k < t_.size() ? t_[i_ + k] : 'x')) return false;
                    i_ += 5;
                } else if (std::string("\"\\/bfnrt").find(static_cast<char>(e)) !=
                               std::string::npos &&
                           e) {
                    ++i_;
                } else {
                    return false;
                }
                continue;
            }
            if (c < 0x80) {
                ++i_;
                continue;
            }
            // UTF-8: lead byte, continuation bytes, no overlong form, no surrogate.
            int n = c >= 0xC2 && c <= 0xDF   ? 1
                    : c >= 0xE0 && c <= 0xEF ? 2
                    : c >= 0xF0 && c <= 0xF4 ? 3
                                             : -1;
            // The last continuation byte is at i_ + n and must exist. Leads C0 and C1 are already
            // out, as they could only begin overlong forms.
            if (n < 0 || i_ + n >= t_.size()) return false;
            unsigned cp = c & (n == 1 ? 0x1F : n == 2 ? 0x0F : 0x07);
            for (int k = 1; k <= n; ++k) {
                const unsigned char b = static_cast<unsigned char>(t_[i_ + k]);
                if ((b & 0xC0) != 0x80) return false;
                cp = (cp << 6) | (b & 0x3F);
            }
            // Two-byte forms need no test here, since C2 starts at 0x80. E0 80 AF gives 0x2F,
            // below 0x800, and ED A0 80 gives 0xD800, a surrogate; both are refused.
            if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
                return false;
            i_ += static_cast<size_t>(n) + 1;
        }
        // The text ended before the closing quote.
        return false;
    }
    bool Number() {
        if (Peek() == '-') ++i_;
        // A leading zero stands alone: of 048 only the 0 is read, and the caller fails on the 4
        // left over.
        if (Peek() == '0') {
            ++i_;
        } else if (Peek() >= '1' && Peek() <= '9') {
            while (std::isdigit(Peek())) ++i_;
        } else {
            return false;
        }
        if (Peek() == '.') {
            ++i_;
            if (!std::isdigit(Peek())) return false;
            while (std::isdigit(Peek())) ++i_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++i_;
            if (Peek() == '+' || Peek() == '-') ++i_;
            if (!std::isdigit(Peek())) return false;
            while (std::isdigit(Peek())) ++i_;
        }
        return true;
    }

    // Refers to the line held by Lines, which must outlive the reader.
    const std::string& t_;
    size_t i_ = 0;
};

}  // namespace tess::testing
