#pragma once
// The elements a data set defines, in the order of its element table: element k (from 1) is
// column k of every element-indexed table and counts[k - 1] of a formula line.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tess::chem {

struct Element {
    std::string symbol;  // as listed, without the blanks around it
    // The atomic weight the table gives, or none where it gives no number: a formula can still
    // be read, but nothing that needs the weight can be computed.
    std::optional<long double> weight;
    bool operator==(const Element&) const = default;
};

class ElementTable {
  public:
    ElementTable() = default;
    explicit ElementTable(std::vector<Element> elements);

    int size() const { return static_cast<int>(elements_.size()); }
    bool empty() const { return elements_.empty(); }
    // Element k, k = 1 .. size().
    const Element& at(int k) const { return elements_.at(static_cast<size_t>(k - 1)); }
    const std::string& symbol(int k) const { return at(k).symbol; }
    const std::vector<Element>& elements() const { return elements_; }

    // The column of `symbol` (exact, case-sensitive: "Co" is cobalt, "CO" is not a symbol), or 0
    // when the table has no such symbol. An empty symbol is never found; a symbol listed twice
    // keeps its first column. With the shipped table "H" is 1, "C" 6, "Ru" 44 and "Og" 118.
    int Column(std::string_view symbol) const;

  private:
    std::vector<Element> elements_;
    // Looked up by string_view without building a string: the parser asks for every symbol.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> columns_;
};

}  // namespace tess::chem
