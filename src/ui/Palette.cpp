/*
 * Supplies a dark palette and corrects text colours that are too faint for their background.
 * MakeTextsReadable passes pairs of text and background to ReadableOn, which measures them with
 * ContrastRatio and shifts the text colour only where the ratio is below kLeastContrast.
 * Backgrounds are never changed. The functions keep no state.
 */
#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace tess::ui {

// setColor without a group sets the active, inactive and disabled colours together, so the
// disabled texts must be set after the general ones or they would be overwritten.
QPalette DarkPalette() {
    QPalette dark;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::ToolTipBase, window);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Link, QColor(80, 160, 255));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    // Black on this blue has a contrast of about 5.3 to 1; white would reach only about 4.0.
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    // Headers, frames and the 3-D edges of Fusion.
    dark.setColor(QPalette::Light, QColor(90, 90, 90));
    dark.setColor(QPalette::Midlight, QColor(70, 70, 70));
    dark.setColor(QPalette::Mid, QColor(45, 45, 45));
    dark.setColor(QPalette::Dark, QColor(30, 30, 30));
    dark.setColor(QPalette::Shadow, QColor(20, 20, 20));
    // Disabled texts stay readable (4.5 to 1 on the window colour).
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(160, 160, 160));
    return dark;
}

namespace {

// Undoes the sRGB curve of each channel, then weighs the channels by the eye's sensitivity. The
// weights add up to 1, so black gives 0 and white 1. Alpha is not looked at.
double Luminance(const QColor& c) {
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) +
           0.0722 * channel(rgb.blue());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The order of the arguments does not matter, and the 0.05 keeps the divisor above zero for
    // black: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& preferred, const QColor& background) {
    if (ContrastRatio(preferred, background) >= kLeastContrast) return preferred;
    // White reaches 4.5 to 1 on luminances up to 1.05 / 4.5 - 0.05, about 0.183, and black from
    // 4.5 * 0.05 - 0.05 = 0.175 upwards. The limit must stay between the two, or the target itself
    // could fail.
    const bool darkBackground = Luminance(background) < 0.18;
    // Towards white on a dark background, towards black on a light one, in small steps; white
    // or black themselves read on any background that needs them.
    const QColor target = darkBackground ? QColor(Qt::white) : QColor(Qt::black);
    // The first step that passes wins, which keeps the colour near the preferred one. Grey 128 on
    // white has 3.9 to 1; step 1 gives grey 122 with 4.3, step 2 grey 115 with 4.7, which is
    // returned.
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor c = QColor::fromRgbF(
            static_cast<float>(preferred.redF() + (target.redF() - preferred.redF()) * t),
            static_cast<float>(preferred.greenF() + (target.greenF() - preferred.greenF()) * t),
            static_cast<float>(preferred.blueF() + (target.blueF() - preferred.blueF()) * t));
        if (ContrastRatio(c, background) >= kLeastContrast) return c;
    }
    return target;
}

void MakeTextsReadable(QPalette& palette) {
    // The disabled group is left as it is.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        const QColor base = palette.color(group, QPalette::Base);
        QColor ph = palette.color(group, QPalette::PlaceholderText);
        // A half-transparent placeholder shows as its blend with the base colour.
        if (ph.alphaF() < 1) {
            // Blended before it is measured, because the contrast ignores alpha: half-transparent
            // black on white would count as 21 to 1 and stay faint. The blend is opaque.
            const double a = ph.alphaF();
            ph = QColor::fromRgbF(static_cast<float>(ph.redF() * a + base.redF() * (1 - a)),
                                  static_cast<float>(ph.greenF() * a + base.greenF() * (1 - a)),
                                  static_cast<float>(ph.blueF() * a + base.blueF() * (1 - a)));
        }
        palette.setColor(group, QPalette::PlaceholderText, ReadableOn(ph, base));
        palette.setColor(group, QPalette::HighlightedText,
                         ReadableOn(palette.color(group, QPalette::HighlightedText),
                                    palette.color(group, QPalette::Highlight)));
    }
}

}  // namespace tess::ui
