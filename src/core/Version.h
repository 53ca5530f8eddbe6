#pragma once
// What the program says about itself: its version (from the build), licence and the sources of
// its shipped data, for --version and the About box.

namespace tess {

// "1.0.0": the project's version in CMakeLists.txt.
const char* Version();

inline constexpr const char* kLicence = "BSD-3-Clause";
inline constexpr const char* kCopyright = "Copyright (c) 2026 The Tessaline developers";
inline constexpr const char* kDataSources =
    "Atomic weights: CIAAW standard atomic weights 2021, with the 2024 revisions.\n"
    "Isotopic compositions: IUPAC isotopic compositions of the elements.";

}  // namespace tess
