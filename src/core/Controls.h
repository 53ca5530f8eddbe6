#pragma once
// The few controls whose state the program's logic reads, as plain objects. The Qt widgets mirror
// these; they never hold state of their own that the logic depends on.
#include <functional>
#include <string>

#include "core/NumberText.h"

namespace tess {

struct EditBox {
    std::string Text;
    bool Visible = true;
};

struct CheckBox {
    bool Checked = false;
    bool Visible = true;
};

// An integer box with arrows. Its value is its text: a text that is not an integer reads as the
// lowest value, and a typed value outside the bounds is used unchanged. Setting the value clamps
// it to the bounds when they differ. The change action runs only when the text really changes.
class SpinEdit {
  public:
    SpinEdit(int minValue, int maxValue, int value)
        : MinValue(minValue), MaxValue(maxValue), text_(IntToStr(value)) {}

    int MinValue;
    int MaxValue;
    std::function<void()> OnChange;

    int Value() const {
        int v;
        return TryStrToInt(text_, v) ? v : MinValue;
    }
    void SetValue(int v) { SetText(IntToStr(CheckValue(v))); }
    const std::string& Text() const { return text_; }
    // What the user typed, or what SetValue writes.
    void SetText(std::string text) {
        if (text == text_) return;
        text_ = std::move(text);
        if (OnChange) OnChange();
    }
    int CheckValue(int v) const {
        if (MaxValue != MinValue) {
            if (v < MinValue) return MinValue;
            if (v > MaxValue) return MaxValue;
        }
        return v;
    }

  private:
    std::string text_;
};

// A window's visibility and the screen position of its outer top-left corner. A handler that
// places or shows a window bumps a counter, so that the view moves or raises the window only when
// the program asked.
struct WindowState {
    bool Visible = false;
    int Left = 0;
    int Top = 0;
    unsigned placed = 0;
    unsigned shown = 0;

    void Show() {
        Visible = true;
        ++shown;
    }
    void Hide() { Visible = false; }
    void MoveTo(int left, int top) {
        Left = left;
        Top = top;
        ++placed;
    }
};

// The selected cell of a table, held in hidden spin edits by the original windows.
struct CellPos {
    int Col = 0;
    int Row = 0;
};

}  // namespace tess
