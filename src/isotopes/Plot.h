#pragma once

namespace tess {

class Workspace;

// How a redraw takes its x range (the hidden check boxes keep-range, reset-lower, reset-upper).
struct RangeMode {
    bool keepRange = false;
    bool resetLower = false;
    bool resetUpper = false;
};

namespace form11 {
// Paints the whole spectrum from scratch.
void Spectrum1Click(Workspace& ws, RangeMode mode = {});
// Charge changed; threshold changed: redraw with the automatic range.
void SpinEdit1Change(Workspace& ws);
void SpinEdit2Change(Workspace& ws);
}  // namespace form11

}  // namespace tess
