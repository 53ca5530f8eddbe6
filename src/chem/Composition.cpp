#include "chem/Composition.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tess::chem {

Composition Compose(std::span<const long double> weights, std::span<const LineAtoms> lines) {
    Composition c;
    Compose(weights, lines, c);
    return c;
}

void Compose(std::span<const long double> weights, std::span<const LineAtoms> lines,
             Composition& c) {
    const size_t elements = weights.size();
    if (c.atoms.size() == elements && c.percent.size() == elements) {
        // Only the elements present before hold anything but 0.
        for (const int k : c.present) {
            c.atoms[static_cast<size_t>(k)] = 0;
            c.percent[static_cast<size_t>(k)] = 0;
        }
    } else {
        c.atoms.assign(elements, 0);
        c.percent.assign(elements, 0);
    }
    c.weight = 0;
    c.present.clear();
    c.linePercent.assign(lines.size(), 0);
    // A formula holds a few of the table's elements. The lines' counts are scanned for them a
    // block at a time, and the sums run over those only: each element's atoms added line by
    // line, each unit weight and the formula weight element by element in table order, the
    // same additions in the same order as a sum over every column, so the same long doubles.
    constexpr size_t kBlock = 8;
    // Bits of the elements present and the lines' unit weights, on the stack for a table and a
    // formula of ordinary size.
    constexpr size_t kWords = 4, kLines = 32;
    std::uint64_t presentHere[kWords] = {};
    long double unitHere[kLines];
    std::vector<std::uint64_t> presentMore;
    std::vector<long double> unitMore;
    const size_t words = (elements + 63) / 64;
    std::uint64_t* present = presentHere;
    if (words > kWords) {
        presentMore.assign(words, 0);
        present = presentMore.data();
    }
    long double* unit = unitHere;
    if (lines.size() > kLines) {
        unitMore.resize(lines.size());
        unit = unitMore.data();
    }
    for (size_t r = 0; r < lines.size(); ++r) {
        const LineAtoms& line = lines[r];
        const int* counts = line.counts.data();
        const size_t n = std::min(elements, line.counts.size());
        long double lineUnit = 0;
        for (size_t from = 0; from < n; from += kBlock) {
            const size_t to = std::min(n, from + kBlock);
            if (to - from == kBlock) {
                std::uint64_t w[kBlock / 2];
                std::memcpy(w, counts + from, sizeof w);
                if ((w[0] | w[1] | w[2] | w[3]) == 0) continue;
            }
            for (size_t k = from; k < to; ++k) {
                const int count = counts[k];
                if (count == 0) continue;
                c.atoms[k] += line.scale * count;
                present[k / 64] |= std::uint64_t{1} << (k % 64);
                if (count > 0) lineUnit += weights[k] * count;
            }
        }
        unit[r] = lineUnit;
    }
    size_t count = 0;
    for (size_t w = 0; w < words; ++w) count += static_cast<size_t>(std::popcount(present[w]));
    c.present.reserve(count);
    for (size_t w = 0; w < words; ++w)
        for (std::uint64_t bits = present[w]; bits != 0; bits &= bits - 1)
            c.present.push_back(static_cast<int>(w * 64) + std::countr_zero(bits));
    for (const int k : c.present)
        if (c.atoms[k] > 0) c.weight += weights[k] * c.atoms[k];
    if (c.weight == 0) return;
    for (const int k : c.present)
        if (c.atoms[k] > 0) c.percent[k] = weights[k] * 100 * c.atoms[k] / c.weight;
    for (size_t r = 0; r < lines.size(); ++r)
        c.linePercent[r] = 100 * lines[r].scale * unit[r] / c.weight;
}

Composition Compose(std::span<const long double> weights,
                    std::span<const std::vector<int>* const> counts,
                    std::span<const long double> scales) {
    std::vector<LineAtoms> lines;
    lines.reserve(counts.size());
    for (size_t r = 0; r < counts.size(); ++r)
        lines.push_back({r < scales.size() ? scales[r] : 0.0L, *counts[r]});
    return Compose(weights, lines);
}

}  // namespace tess::chem
