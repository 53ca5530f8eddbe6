#pragma once
// "Calculate Isotopic Distribution Pattern" and the abundance table viewer.
#include <string>
#include <vector>

#include "chem/ExactMass.h"
#include "chem/NominalPattern.h"
#include "core/CellGrid.h"
#include "core/Controls.h"
#include "core/NumberTextMemo.h"
#include "isotopes/Measured.h"
#include "isotopes/PlotLayout.h"
#include "isotopes/RawPatternGrid.h"

namespace tess {

namespace form11 {
// Working-element table, StringGrid1: row i = working element i; column 0 stays empty.
struct WorkingCol {
    enum : int { Number = 1, Symbol = 2, Atoms = 3, Weight = 4, Element = 5 };
};

// The exact masses of the last calculation, for the HRMS box of the window and the centroid
// columns of the table exports. Masses are neutral; m/z are at `charge`.
struct ExactMassState : chem::ExactPattern {
    bool ready = false;    // the numbers of the pattern belong to the pattern drawn
    std::string problem;   // why there are no exact masses ("" when ready)
    std::string ionLabel;  // "[M − 2Cl]2+"
    std::string note;      // how an ambiguous ion text was read
    int charge = 0;
};
}  // namespace form11

namespace form12 {
inline constexpr int kHeaderRow = 0;
// Abundance table, StringGrid1: one row per element in element-table order. Offsets p1..p9 sit
// in columns FirstOffset .. FirstOffset + 8, the abundance at offset 0 in Abundance0, those at
// p1..p9 in the nine columns after it.
struct AbundanceCol {
    enum : int { Width = 0, FirstOffset = 1, Abundance0 = 10, Symbol = 20 };
};
}  // namespace form12

// Which file a table was read from (the abundance table of TForm12, the exact masses of TForm11):
// the table is read again only when one of these differs (or the last read failed), so that an
// unchanged file is not re-read and re-split on every click while an edited one is seen at the
// next. A file modified within the last second is read again anyway: a second write within the
// file system's timestamp granularity would leave the same stamp.
struct AbundanceFileStamp {
    bool valid = false;  // the table holds this file, read whole and found to have nelem lines
    unsigned long long device = 0, inode = 0;
    long long size = 0, mtimeNs = 0;
    long long nelem = 0;  // the element count it was checked against
    // The data folder's watch vouched for the file when the stamp was taken, with this mark:
    // while the mark stays, the stamp holds without asking the file system.
    bool watched = false;
    unsigned long long mark = 0;
    bool SameFile(const AbundanceFileStamp& o) const {
        return valid == o.valid && device == o.device && inode == o.inode && size == o.size &&
               mtimeNs == o.mtimeNs && nelem == o.nelem;
    }
};

struct TForm11 {
    WindowState Window;

    // Lower panel.
    EditBox Formula;
    SpinEdit SpinEdit1{1, 100, 1};  // charge
    SpinEdit SpinEdit2{0, 100, 1};  // label threshold in percent
    CheckBox CheckBox1{true};       // ShowvPosition
    EditBox fw1;

    // Upper panel.
    EditBox Edit1{"0.0"};      // lower x limit
    EditBox Edit2{"1.0"};      // upper x limit
    EditBox Edit3;             // dymin
    EditBox Edit4;             // dymax
    EditBox Edit5{"", false};  // mz - 2 lz
    EditBox Edit6{"", false};  // mz + 2 lz

    CellGrid StringGrid1{6, 2};  // working elements
    bool StringGrid1Visible = false;
    RawPatternGrid StringGrid2;  // raw pattern, texts made when read
    bool StringGrid2Visible = false;

    // Working elements; slots 1..nwelem used.
    int nwelem = 0;
    std::vector<std::string> workelem;
    std::vector<double> nworkelem;
    std::vector<double> workelemw;
    std::vector<int> workelemnum;

    // The pattern.
    int mz = 0;
    int lz = 0;
    std::vector<double> mc;
    // Set when a calculation starts and cleared when it has built its whole pattern: a calculation
    // that stopped part-way (an error, Cancel) leaves mc, wcal and span that belong to no pattern.
    bool calculationStopped = false;
    int n1 = 0;
    long long workLeft = 0;        // multiply-adds the running calculation may still take
    long long mcLo = 1, mcHi = 0;  // during a calculation: the bins of mc that may be non-zero
    std::vector<double> mn;        // the passes' scratch, kept between calculations
    int p[10] = {};                // p[1..9]; p[0] is offset 0
    double x[10] = {};             // x[0..9]
    double dymax = 0;              // scratch of the calculation, then the plot's y range
    double popsum = 0;
    double wcal = 0;
    int span = 0;

    // The ion and the HRMS check: the ion in ESI notation around the main window's formula (empty:
    // the formula itself at the charge of SpinEdit1), the found m/z and the tolerance in ppm as
    // typed, the ionisation method of the HRMS sentence, and the label choice of the plot (off:
    // the described position labels; on: the exact centroid m/z of each bin).
    EditBox Ion;
    EditBox FoundMz;
    EditBox Tolerance{"5"};
    EditBox Method{"ESI"};
    CheckBox ExactLabels{false};
    // Off: an ion's M leaves out the formula lines of solvent of crystallisation (chem/
    // IonComposition.h: MoleculeWithoutSolvent); on: M is the whole formula.
    CheckBox KeepSolvent{false};
    bool ionFromFormula = false;  // Ion was set by a charge typed in the main window's formula
    // The ion of the last calculation: its atoms per element column (ionTotals[c]) and its
    // weight, which the pattern uses in place of the main window's totals and fw.
    bool ionActive = false;
    std::vector<double> ionTotals;
    double ionfw = 0;
    form11::ExactMassState exact;
    // The exact-mass file as last read whole, kept while its stamp stays the same: a calculation
    // reads it again only when it changed.
    AbundanceFileStamp massesStamp;
    std::vector<chem::SlotMasses> masses;
    // What the exact masses in `exact` were computed from, when they were: a calculation that
    // finds the same elements and abundances, masses, centre bin and charge takes them as they
    // are instead of convolving them again.
    bool exactKept = false;
    std::vector<chem::PatternElement> exactElements;
    long long exactCentre = 0;

    // The offsets and abundances of abundance rows as converted, while the abundance table and the
    // decimal separator stay as they were: a click converts only what changed.
    struct ConvertedRow {
        bool tried = false;  // converted, or found not to convert
        bool read = false;   // every field converted
        int p[10] = {};
        double x[10] = {};
    };
    struct ConvertedAbundances {
        bool valid = false;
        unsigned long long revision = 0;
        char separator = 0;
        std::vector<ConvertedRow> rows;
    } converted;

    // The texts of the numbers it shows, as last made: a calculation of the same formula shows
    // the same numbers again.
    mutable NumberTextMemo texts;

    // The picture painted last and what it was made from.
    KeptLayout keptLayout;

    // Plot state.
    double dxmin = 0, dxmax = 0, dymin = 0;
    double gxmin = 0, gxmax = 0, gymin = 0, gymax = 0;
    int gwidth = 0, gheight = 0;

    // A measured peak list beside the pattern, its match and the per-peak table.
    form11::MeasuredPeaks measured;
};

// "Numerical Values for the Isotpic Abundances Installed".
struct TForm12 {
    WindowState Window;
    CellGrid StringGrid1{21, 113};
    AbundanceFileStamp loaded;
};

}  // namespace tess
