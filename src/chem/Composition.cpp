#include "chem/Composition.h"

#include <algorithm>

namespace tess::chem {

Composition Compose(std::span<const long double> weights, std::span<const LineAtoms> lines) {
    const size_t elements = weights.size();
    Composition c;
    c.atoms.assign(elements, 0);
    c.percent.assign(elements, 0);
    c.linePercent.assign(lines.size(), 0);
    // A formula holds a few of the table's elements: the sums run over those only, in element
    // order, as a sum over every element would add them.
    std::vector<bool> present(elements, false);
    std::vector<long double> unit(lines.size(), 0);
    for (size_t r = 0; r < lines.size(); ++r) {
        const LineAtoms& line = lines[r];
        const size_t n = std::min(elements, line.counts.size());
        for (size_t k = 0; k < n; ++k) {
            const int count = line.counts[k];
            if (count == 0) continue;
            c.atoms[k] += line.scale * count;
            present[k] = true;
            if (count > 0) unit[r] += weights[k] * count;
        }
    }
    for (size_t k = 0; k < elements; ++k)
        if (present[k] && c.atoms[k] > 0) c.weight += weights[k] * c.atoms[k];
    if (c.weight == 0) return c;
    for (size_t k = 0; k < elements; ++k)
        if (present[k] && c.atoms[k] > 0) c.percent[k] = weights[k] * 100 * c.atoms[k] / c.weight;
    for (size_t r = 0; r < lines.size(); ++r)
        c.linePercent[r] = 100 * lines[r].scale * unit[r] / c.weight;
    return c;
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
