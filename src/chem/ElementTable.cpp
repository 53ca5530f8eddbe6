/*
 * Indexes the element list by symbol at construction, so lookups need no scan.
 */
#include "chem/ElementTable.h"

namespace tess::chem {

ElementTable::ElementTable(std::vector<Element> elements) : elements_(std::move(elements)) {
    columns_.reserve(elements_.size());
    // A blank symbol still uses up its column number; emplace leaves an earlier entry in place.
    for (size_t i = 0; i < elements_.size(); ++i)
        if (!elements_[i].symbol.empty())
            columns_.emplace(elements_[i].symbol, static_cast<int>(i) + 1);
}

int ElementTable::Column(std::string_view symbol) const {
    const auto it = columns_.find(symbol);
    return it == columns_.end() ? 0 : it->second;
}

}  // namespace tess::chem
