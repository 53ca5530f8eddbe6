/*
 * Fills a symbol-to-column map from an element list and answers lookups from it; Build must run
 * again after the list changes.
 */
#include "data/ElementIndex.h"

#include "app/Form1.h"
#include "core/CellGrid.h"
#include "core/NumberText.h"

namespace tess {

void ElementIndex::Build(const CellGrid& elementList, int nelem) {
    columns_.clear();
    // Column 0 is left out, which frees 0 to mean not found.
    const int last = std::min(nelem, elementList.ColCount() - 1);
    for (int k = 1; k <= last; ++k) {
        std::string symbol = Trim(elementList.Cell(k, form1::ElementRow::Symbol));
        if (!symbol.empty()) columns_.emplace(std::move(symbol), k);
    }
}

int ElementIndex::Column(std::string_view symbol) const {
    const auto it = columns_.find(std::string(symbol));
    return it == columns_.end() ? 0 : it->second;
}

}  // namespace tess
