#pragma once
// The program's look, set once before any window is made: the style, the palette and the font.

namespace tess::ui {

// One look on every desktop, in the desktop's colours: Fusion, the desktop's palette (a GTK
// desktop that only names a dark theme gets Fusion's colours turned dark) with readable texts,
// and the labels' 8-point font.
void ApplyProgramLook();

}  // namespace tess::ui
