#pragma once
// The program's colours: the dark palette for a desktop that only names a dark theme, and the
// contrast rule every text keeps against its background (WCAG AA: 4.5 to 1).
#include <QColor>
#include <QPalette>

namespace tess::ui {

// Fusion's colours turned dark, for a GTK desktop whose theme ends in ":dark".
QPalette DarkPalette();

// Makes the texts of `palette` that Qt's styles leave faint read on their backgrounds: the
// placeholder text of boxes (half-transparent, too faint on white) and the text of a selected
// cell on the highlight colour, which stays.
void MakeTextsReadable(QPalette& palette);

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white), by the relative
// luminance of WCAG 2: (L1 + 0.05) / (L2 + 0.05), the lighter over the darker.
double ContrastRatio(const QColor& a, const QColor& b);

// The least contrast of a text against its background (WCAG AA for text of normal size).
inline constexpr double kLeastContrast = 4.5;

// `preferred` where it reads on `background`; else the same hue made lighter (on a dark
// background) or darker (on a light one) until it does: the dark green of a passing verdict
// becomes a light green on dark grey.
QColor ReadableOn(const QColor& preferred, const QColor& background);

}  // namespace tess::ui
