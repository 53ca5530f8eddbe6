#pragma once
// From an element symbol to its column in every element-indexed table.
#include <string>
#include <string_view>
#include <unordered_map>

namespace tess {

class CellGrid;

class ElementIndex {
  public:
    // Builds the index from the symbols of an element list (row 1, columns 1 .. nelem). Symbols
    // are taken without the blanks around them; an empty symbol is not indexed, and a symbol that
    // appears twice keeps its first column. With the shipped table, "H" is column 1, "C" 6, "Ru" 44
    // and "Og" 118.
    void Build(const CellGrid& elementList, int nelem);
    void Clear() { columns_.clear(); }

    // The column of `symbol` (exact, case-sensitive: "Co" is cobalt, "CO" is not a symbol), or 0
    // when the element list has no such symbol.
    int Column(std::string_view symbol) const;
    bool empty() const { return columns_.empty(); }

  private:
    std::unordered_map<std::string, int> columns_;
};

}  // namespace tess
