#pragma once
// The texts of numbers as last made, for a window that writes the same numbers again and again:
// a click that recalculates an unchanged formula shows the very numbers it showed before, and
// making each text afresh (15 significant digits, then the rounding of its form) took most of a
// small calculation's time. A text is taken from here only for the same form, the same decimal
// separator and the same value to the last bit (so -0 and 0 stay apart); anything else is made by
// NumberText as ever, which also throws as ever.
#include <array>
#include <cstdint>
#include <string>

namespace tess {

class NumberTextMemo {
  public:
    const std::string& General(long double x);  // GeneralText
    const std::string& Fixed(long double x);    // FixedText

  private:
    enum class Form : uint8_t { None, General, Fixed };
    struct Slot {
        Form form = Form::None;
        char separator = 0;
        uint16_t high = 0;  // sign and exponent of the value
        uint64_t low = 0;   // its significand
        std::string text;
    };
    template <typename Make>
    const std::string& Text(Form form, long double x, Make make);

    // Direct-mapped by value: a plot's labels are a few hundred different numbers at most.
    std::array<Slot, 256> slots_;
};

}  // namespace tess
