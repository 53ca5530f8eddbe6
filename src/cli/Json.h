#pragma once
// JSON texts for every command of tessaline-cli: strings that are always valid UTF-8 and numbers
// that are always valid JSON numbers, whatever the data files or the command line held.
#include <optional>
#include <string>
#include <string_view>

namespace tess::cli::json {

// A quoted JSON string. UTF-8 passes unchanged; a byte that does not belong to a valid UTF-8
// sequence is read as a character of the single-byte code page the data files are written in
// (Windows-1252: 0xB7 is the middle dot '·', 0xE9 'é', 0x80 '€') and written as its UTF-8.
std::string String(std::string_view text);

// The shortest text that reads back as the same double ("48.1", "6", "1e-05"); null for a value
// that is not finite, which JSON cannot hold.
std::string Number(double value);

// A decimal text as a JSON number: "048.10", ".481e2" and "48." all give 48.1. The decimal
// separator may be '.' or the given one. Nothing when the text is not a finite number.
std::optional<std::string> NumberFromText(std::string_view text, char decimalSeparator = '.');

}  // namespace tess::cli::json
