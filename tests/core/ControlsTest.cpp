// The spin edit model: its value is its text; bounds clamp only when they differ; the change
// action runs only when the text really changes.
#include <gtest/gtest.h>

#include "core/Controls.h"

namespace tess {
namespace {

TEST(SpinEdit, SetValueClampsOnlyWhenTheBoundsDiffer) {
    struct Case {
        int min, max, set, want;
        const char* why;
    };
    const Case cases[] = {
        {1, 10, 5, 5, "inside"},
        {1, 10, 0, 1, "below the lowest"},
        {1, 10, 11, 10, "above the highest"},
        {1, 1, 7, 7, "equal bounds do not clamp"},
        {0, 0, -3, -3, "equal bounds at zero"},
        {1, 0, 1, 0, "highest below lowest: 1 is above the highest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SpinEdit s(c.min, c.max, c.min);
        s.SetValue(c.set);
        EXPECT_EQ(s.Value(), c.want);
    }
}

TEST(SpinEdit, OnChangeOnlyOnARealChange) {
    SpinEdit s(1, 10, 1);
    int changes = 0;
    s.OnChange = [&] { ++changes; };
    s.SetValue(1);
    EXPECT_EQ(changes, 0);
    s.SetValue(3);
    EXPECT_EQ(changes, 1);
    s.SetValue(3);
    EXPECT_EQ(changes, 1);
    s.SetValue(20);  // clamps to 10: a change
    EXPECT_EQ(changes, 2);
    s.SetValue(30);  // clamps to 10 again: none
    EXPECT_EQ(changes, 2);
    s.SetText("10");
    EXPECT_EQ(changes, 2);
    s.SetText("abc");
    EXPECT_EQ(changes, 3);
}

// Typed text is used as it stands: a text that is not an integer reads as the lowest value, a
// typed value outside the bounds is used unchanged.
TEST(SpinEdit, TypedText) {
    struct Case {
        const char* text;
        int want;
    };
    for (const auto& c : {Case{"abc", 2}, Case{"", 2}, Case{"1.5", 2}, Case{"7", 7}, Case{"50", 50},
                          Case{"-4", -4}, Case{" 3", 3}}) {
        SCOPED_TRACE(c.text);
        SpinEdit s(2, 10, 5);
        s.SetText(c.text);
        EXPECT_EQ(s.Value(), c.want);
        EXPECT_EQ(s.Text(), c.text);
    }
}

}  // namespace
}  // namespace tess
