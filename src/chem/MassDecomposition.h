#pragma once
// Every way to make a mass from an alphabet of masses with counts in ranges: the formulas of
// C0-60 H0-120 N0-10 O0-15 S0-4 within 5 ppm of 609.2806 (reserpine + H, less the proton), the
// fragment sums Ru + 0-3 bpy + 0-2 Cl within 10 mDa of 569.0 ...
//
// The alphabet's masses are scaled to integers a_i = round(b m_i) with the blow-up b chosen so
// that the rounding errors weighed by the largest counts are least, and an extended residue table
// ERT[i][r] (the smallest integer mass of residue r modulo a_0 made of the first i + 1 masses, a_0
// the smallest; Böcker and Lipták's round-robin algorithm, O(k a_0) to build) tells whether a
// window of integer masses can be made of the first i + 1 masses at all. The counts are chosen
// from the heaviest mass down, each only within what the real masses left allow (the lightest
// mass's count is then the one that fits, if any); a branch is followed only when the masses below
// it can fill what remains: by the real bounds, and where the window of integer masses is narrow
// (up to 32 units, widened by the largest rounding error those masses can add up to) by the ERT.
// A wide window is nearly always fillable and costs more to scan than the branch it could spare.
// No decomposition is lost: each test is a necessary condition (the tests hold every search
// against nested loops over every count).
//
// C0-60 H0-120 N0-10 O0-15 S0-4 P0-4 F0-10 Cl0-4 Br0-4 Si0-4 Ru0-1 within 5 ppm of 1000 u: about
// 1.07 million formulas, about 1.3 µs each.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tess::chem {

struct CountRange {
    int min = 0;
    int max = 0;
};

class MassDecomposer {
  public:
    // `masses` above 0, one range per mass with 0 <= min <= max. Throws std::invalid_argument
    // otherwise.
    MassDecomposer(std::vector<double> masses, std::vector<CountRange> ranges);

    // Calls emit(counts), counts in the alphabet's order, for every count vector within the ranges
    // whose mass sum Σ c_i m_i lies in [low, high]. Returns how many it emitted.
    using Emit = std::function<void(std::span<const int>)>;
    long long Decompose(double low, double high, const Emit& emit) const;

    double BlowUp() const { return blowUp_; }
    size_t TableEntries() const { return ert_.size(); }

  private:
    bool Fillable(size_t level, double low, double high) const;
    void Search(size_t level, double low, double high, std::vector<int>& counts, const Emit& emit,
                long long& found) const;

    std::vector<double> masses_;    // ascending: the order of the table
    std::vector<size_t> original_;  // masses_[i] is the caller's original_[i]
    std::vector<int> span_;         // max - min per mass
    std::vector<int> min_;          // min per mass
    std::vector<int64_t> integer_;  // a_i
    double blowUp_ = 1;
    double base_ = 0;                 // Σ min_i m_i, taken off every target
    std::vector<double> reach_;       // Σ_{j <= i} span_j m_j
    std::vector<double> roundError_;  // Σ_{j <= i} span_j |a_j - b m_j|, in integer units
    int64_t modulus_ = 1;             // a_0
    std::vector<int64_t> ert_;        // ERT[i][r] at i * modulus_ + r
};

// The reference: nested loops over every count of every mass, for tests and the benchmark.
long long DecomposeByLoops(std::span<const double> masses, std::span<const CountRange> ranges,
                           double low, double high, const MassDecomposer::Emit& emit);

}  // namespace tess::chem
