#include "data/GroupReader.h"

#include <string_view>

#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "data/DataSet.h"

namespace tess {

namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

InOutError lineError(const std::string& path, size_t line, const std::string& what) {
    return InOutError("Group file " + quoted(path) + ", line " + std::to_string(line) + ": " +
                      what);
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// An integer field at the start of `s`: optional sign and decimal digits, ending at a blank, a
// TAB or the end of the text. Returns its length, or 0 when `s` does not start with one.
size_t integerFieldLength(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == digits) return 0;
    return i;
}

template <class E>
void fail(GroupFileRead& read, const E& e) {
    read.errorText = e.what();
    read.error = std::make_exception_ptr(e);
}

// One line: nelem counts, then the name. Each count is an integer after blanks and TABs; it ends
// at a blank, a TAB or the end of the line, and is never taken from the next line. Returns false
// with `read` failed, the counts read so far in `fragment`.
bool readLine(GroupFileRead& read, std::string_view line, size_t lineNo, int nelem,
              GroupFragment& fragment) {
    size_t pos = 0;
    for (int k = 1; k <= nelem; ++k) {
        while (pos < line.size() && isBlankOrTab(line[pos])) ++pos;
        if (pos == line.size()) {
            fail(read, lineError(read.path, lineNo,
                                 std::to_string(k - 1) + " counts where " + std::to_string(nelem) +
                                     " are expected"));
            return false;
        }
        size_t end = pos;
        while (end < line.size() && !isBlankOrTab(line[end])) ++end;
        const std::string_view field = line.substr(pos, end - pos);
        int value = 0;
        if (!TryStrToInt(field, value)) {
            fail(read, lineError(read.path, lineNo,
                                 "invalid numeric input \"" + std::string(field) + "\""));
            return false;
        }
        fragment.counts.push_back(value);
        pos = end;
    }
    // The rest is the name, which may begin with a digit ("18-crown-6"); an integer followed by a
    // TAB is one count too many (the file was written for a longer element table).
    const std::string_view rest = line.substr(pos);
    size_t p = 0;
    while (p < rest.size() && isBlankOrTab(rest[p])) ++p;
    const size_t len = integerFieldLength(rest.substr(p));
    if (len > 0 && p + len < rest.size() && rest[p + len] == '\t') {
        fail(read, lineError(read.path, lineNo, "more than " + std::to_string(nelem) + " counts"));
        return false;
    }
    fragment.name = Trim(rest);
    return true;
}

}  // namespace

GroupFileRead ReadGroupFile(const std::string& dirinfo0, const std::string& name, int nelem) {
    GroupFileRead read;
    read.path = JoinPath(dirinfo0, name);
    if (name.empty()) {
        fail(read,
             InOutError("Cannot open group file " + quoted(read.path) + ": no file name given"));
        return read;
    }

    std::vector<std::string> lines;
    try {
        lines = ReadLines(read.path);
    } catch (const PlatformError& e) {
        read.errorText = e.what();
        read.error = std::current_exception();
        return read;
    }
    if (lines.empty()) {
        fail(read, InOutError("Group file " + quoted(read.path) + " holds no fragments"));
        return read;
    }
    if (lines.size() > static_cast<size_t>(data::kMaxFragments)) {
        fail(read, TooLarge("Group file " + quoted(read.path) + " holds " +
                            std::to_string(lines.size()) + " lines; at most " +
                            std::to_string(data::kMaxFragments) + " fragments are read"));
        return read;
    }

    read.lineCount = static_cast<int>(lines.size());
    read.fragments.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        GroupFragment fragment;
        fragment.counts.reserve(nelem > 0 ? static_cast<size_t>(nelem) : 0);
        if (!readLine(read, lines[i], i + 1, nelem, fragment)) {
            read.partialCounts = std::move(fragment.counts);
            break;
        }
        read.fragments.push_back(std::move(fragment));
    }
    return read;
}

}  // namespace tess
