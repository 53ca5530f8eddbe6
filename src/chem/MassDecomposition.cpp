#include "chem/MassDecomposition.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace tess::chem {

namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::max() / 4;
// The smallest mass of the alphabet becomes an integer between these: the table holds
// (alphabet size) x a_0 entries, and a larger a_0 gives narrower integer windows.
constexpr int64_t kLeastModulus = 1024;
constexpr int64_t kMostModulus = 8192;
// Slack for the rounding of the real arithmetic itself; the final test is on the exact sum.
constexpr double kSlack = 1e-9;
// The widest window of integer masses the table is scanned over.
constexpr int64_t kWidestScan = 32;

}  // namespace

MassDecomposer::MassDecomposer(std::vector<double> masses, std::vector<CountRange> ranges) {
    if (masses.size() != ranges.size())
        throw std::invalid_argument("one count range is needed per mass");
    if (masses.empty()) throw std::invalid_argument("the alphabet has no mass");
    for (size_t i = 0; i < masses.size(); ++i) {
        if (!(masses[i] > 0) || !std::isfinite(masses[i]))
            throw std::invalid_argument("every mass of the alphabet must be above 0");
        if (ranges[i].min < 0 || ranges[i].max < ranges[i].min)
            throw std::invalid_argument("every count range needs 0 <= min <= max");
    }
    original_.resize(masses.size());
    std::iota(original_.begin(), original_.end(), size_t{0});
    std::stable_sort(original_.begin(), original_.end(),
                     [&](size_t a, size_t b) { return masses[a] < masses[b]; });
    for (size_t i : original_) {
        masses_.push_back(masses[i]);
        span_.push_back(ranges[i].max - ranges[i].min);
        min_.push_back(ranges[i].min);
        base_ += ranges[i].min * masses[i];
    }
    const size_t k = masses_.size();

    // The blow-up whose rounding errors, weighed by how many of each mass may occur, are least.
    double bestCost = std::numeric_limits<double>::infinity();
    for (int64_t a0 = kLeastModulus; a0 <= kMostModulus; ++a0) {
        const double b = static_cast<double>(a0) / masses_[0];
        double cost = 0;
        for (size_t i = 1; i < k && cost < bestCost; ++i)
            cost += span_[i] * std::fabs(std::round(b * masses_[i]) - b * masses_[i]);
        if (cost < bestCost) {
            bestCost = cost;
            blowUp_ = b;
            modulus_ = a0;
        }
    }
    double reach = 0, error = 0;
    for (size_t i = 0; i < k; ++i) {
        const double exact = blowUp_ * masses_[i];
        integer_.push_back(i == 0 ? modulus_ : static_cast<int64_t>(std::llround(exact)));
        reach += span_[i] * masses_[i];
        error += span_[i] * std::fabs(static_cast<double>(integer_[i]) - exact);
        reach_.push_back(reach);
        roundError_.push_back(error);
    }

    // The extended residue table, row by row with the round-robin walk.
    const size_t a0 = static_cast<size_t>(modulus_);
    ert_.assign(k * a0, kNever);
    ert_[0] = 0;
    for (size_t i = 1; i < k; ++i) {
        int64_t* row = &ert_[i * a0];
        std::copy(&ert_[(i - 1) * a0], &ert_[(i - 1) * a0] + a0, row);
        const int64_t ai = integer_[i];
        const int64_t d = std::gcd(modulus_, ai);
        for (int64_t p = 0; p < d; ++p) {
            int64_t n = kNever;
            for (int64_t q = p; q < modulus_; q += d) n = std::min(n, row[q]);
            if (n >= kNever) continue;
            for (int64_t step = 1; step < modulus_ / d; ++step) {
                n += ai;
                const int64_t r = n % modulus_;
                n = std::min(n, row[r]);
                row[r] = n;
            }
        }
    }
}

// Whether the masses 0..level, within their spans, may sum to something in [low, high]: the real
// bounds first, then the table over the integer window that the real window and the rounding
// errors of these masses allow.
bool MassDecomposer::Fillable(size_t level, double low, double high) const {
    if (high < -kSlack || low > reach_[level] + kSlack) return false;
    const double err = roundError_[level] + 1;
    const int64_t lo = std::max<int64_t>(0, static_cast<int64_t>(std::floor(blowUp_ * low - err)));
    const int64_t hi = static_cast<int64_t>(std::ceil(blowUp_ * high + err));
    if (hi < lo) return false;
    // A wide window is nearly always fillable and costs more to scan than the branch it might
    // spare: the real bounds above decide it alone.
    if (hi - lo >= kWidestScan) return true;
    const int64_t* row = &ert_[level * static_cast<size_t>(modulus_)];
    const int64_t last = std::min(hi, lo + modulus_ - 1);
    for (int64_t m = lo; m <= last; ++m) {
        // The largest mass of this residue within the window must be reachable.
        const int64_t top = m + (hi - m) / modulus_ * modulus_;
        if (row[m % modulus_] <= top) return true;
    }
    return false;
}

void MassDecomposer::Search(size_t level, double low, double high, std::vector<int>& counts,
                            const Emit& emit, long long& found) const {
    const double m = masses_[level];
    const double below = level == 0 ? 0.0 : reach_[level - 1];
    const int first = std::max(0, static_cast<int>(std::ceil((low - below - kSlack) / m)));
    const int last = std::min(span_[level], static_cast<int>(std::floor((high + kSlack) / m)));
    for (int c = first; c <= last; ++c) {
        counts[level] = c;
        const double l = low - c * m, h = high - c * m;
        if (level == 0) {
            if (l > kSlack || h < -kSlack) continue;
            ++found;
            emit(counts);
        } else if (Fillable(level - 1, l, h)) {
            Search(level - 1, l, h, counts, emit, found);
        }
    }
    counts[level] = 0;
}

long long MassDecomposer::Decompose(double low, double high, const Emit& emit) const {
    long long found = 0;
    const size_t k = masses_.size();
    if (!(low <= high)) return 0;
    std::vector<int> sorted(k, 0), out(k, 0);
    const Emit check = [&](std::span<const int> c) {
        // The exact sum in the caller's order, against the caller's window.
        double sum = 0;
        for (size_t i = 0; i < k; ++i) {
            out[original_[i]] = c[i] + min_[i];
            sum += (c[i] + min_[i]) * masses_[i];
        }
        if (sum < low || sum > high) {
            --found;
            return;
        }
        emit(out);
    };
    if (Fillable(k - 1, low - base_, high - base_))
        Search(k - 1, low - base_, high - base_, sorted, check, found);
    return found;
}

long long DecomposeByLoops(std::span<const double> masses, std::span<const CountRange> ranges,
                           double low, double high, const MassDecomposer::Emit& emit) {
    const size_t k = masses.size();
    std::vector<int> c(k, 0);
    for (size_t i = 0; i < k; ++i) c[i] = ranges[i].min;
    long long found = 0;
    while (true) {
        double sum = 0;
        for (size_t i = 0; i < k; ++i) sum += c[i] * masses[i];
        if (sum >= low && sum <= high) {
            ++found;
            emit(c);
        }
        size_t i = 0;
        while (i < k && c[i] == ranges[i].max) c[i] = ranges[i].min, ++i;
        if (i == k) break;
        ++c[i];
    }
    return found;
}

}  // namespace tess::chem
