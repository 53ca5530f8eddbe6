#pragma once
// The one place where the program's bytes meet Qt's strings. Data files are bytes in whatever
// encoding their author used: valid UTF-8 is shown as UTF-8 and anything else as Latin-1, which
// maps every byte to one character, and writing a text back gives exactly the bytes it was read
// from as long as the user has not changed it.
#include <QString>
#include <string>

namespace tess::ui {

// Bytes to a Qt string: UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark
// included), else Latin-1. "Ma\xC3\x9F" and "Ma\xDF" both show as Maß.
QString toQt(const std::string& bytes);

// A Qt string back to bytes. `before` is the text the string was shown from: an unchanged string
// gives exactly those bytes, and a changed one is written in the encoding they were in (Latin-1
// for a Latin-1 text, as long as every character fits; UTF-8 otherwise).
std::string toBytes(const QString& text, const std::string& before = {});

// True when the bytes are valid UTF-8.
bool isUtf8(const std::string& bytes);

}  // namespace tess::ui
