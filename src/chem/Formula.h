#pragma once
// A formula typed as chemists write it, turned into formula lines: one line per library fragment
// named in it, one per hydrate or solvate part, and one per element symbol outside any fragment.
//
// Worked example, with the shipped data set (groups metals, ligands, counterions, solvents):
//
//     FormulaLibrary lib = data::LoadDataSet(folder).library;  // or FormulaLibraryOf(ws)
//     std::vector<FormulaLine> lines = ParseFormula("[Ru(bpy)3]Cl2·6H2O", lib);
//
// gives four lines, in the order the formula names them:
//
//     Scale 1  Ru     (metals, the single-atom fragment of Ru)
//     Scale 3  bpy    (ligands, C10H8N2)
//     Scale 2  Cl     (the first single-atom fragment of Cl, in ligands)
//     Scale 6  water  (solvents: the fragment of composition H2O that carries a name)
//
// whose atom totals are C 30, H 36, Cl 2, N 6, O 6, Ru 1 (Hill formula C30H36Cl2N6O6Ru), formula
// weight 748.62 g/mol. "[Ru(bpy)3]2" gives Ru with Scale 2 and bpy with Scale 6.
//
// The syntax, by example:
//   C6H6, RuC30H24N6Cl2   element symbols, each with an optional count written right after it
//                         (no blank between: "NaCl 2H2O" is NaCl·2H2O, see below); a count is
//                         whole or decimal (Fe0.95O, La0.7Sr0.3MnO3, YBa2Cu3O6.5), never 0, and
//                         at most 1000000, as is the product of the counts that apply to one
//                         atom; subscript digits count too (H₂O)
//   D2O, CDCl3, [2H]2O    D and T are the hydrogen isotopes 2H and 3H, their own elements in the
//                         element table; [2H] and [3H] name them, other labels ([13C]) are refused
//   Ca(OH)2, K2[PtCl4], [Co(NH3)6]Cl3
//                         ( ) and [ ] nest, at most 64 deep, each with an optional count after it
//   (bpy), (PPh3), (Cp*)  a bracket whose content names a library fragment is that fragment:
//                         looked up in every listed group, in group and file order; a '_' in a
//                         stored name matches a typed space ("(ethyl acetate)" is ethyl_acetate).
//                         A name as written (exact case) comes first: (CO) and (OH) are the
//                         fragments CO and OH. Otherwise a content that is a formula as written
//                         is that formula: B(HO)3 is boric acid, not holmium, and (CS) is C and S.
//                         Only a content that is no formula matches a name ignoring case, and
//                         never a fragment of one element: (THF), (Bpy), (ETHYL_ACETATE).
//   Ph3P, Et3N, NaOAc, nBu4NCl
//                         a library name made of letters may go without brackets where it cannot
//                         be read as element symbols (Ph, Et, nBu). Where both readings are
//                         possible and differ, a fragment wins over an element without a standard
//                         atomic weight (NaOAc is sodium acetate, TsCl tosyl chloride, THF not
//                         T, H and F), and otherwise the elements stand with a warning that
//                         names them and the bracketed spelling (PPNCl, NaBArF, Pr3N: "(nPr)")
//   Ru(BPY)3Cl2, OTF, PPH3, NI(CO)4, DBU
//                         element symbols that spell a library name in another case are read as
//                         the elements, with a warning naming the fragment (BPY: bpy, OTF: OTf,
//                         PPH3: PPh3, CP2Fe: Cp2Fe); so is a metal's symbol in capitals before a
//                         bracketed ligand (NI(CO)4: Ni, CO(en)3Cl3: Co), and D or T read from
//                         three or more capitals in a row that no count follows (DBU, (COD)),
//                         never from D2O, CDCl3 or CD3COCD3
//   CuSO4·5H2O, CuSO4.5H2O, X*2H2O
//                         hydrate or solvate dots between parts: '·' (also the bullets •, ∙,
//                         ⋅ and the Latin-1 byte B7), '.', and '*' outside brackets only
//   X·0.5CH2Cl2, X·2.5 H2O, X·½H2O, X·nH2O
//                         each part after a dot may start with a multiplier: whole, decimal,
//                         ½, ¼ or ¾ (alone or after digits), or n, an unknown amount: its lines
//                         get Scale 1 and are marked Selected for the fit
//   2NaCl, 3CdSO4·8H2O    the first part may start with a multiplier too, but a number written
//                         right before a symbol of which it is a mass number (13CH4, 12C, 2H2O)
//                         is refused, as it may be a label or a multiple: [13C]H4 or 13(CH4)
//   A '.' between digits after a count is read as follows:
//     - a decimal point when the count before it is 0 (Fe0.95O), when nothing but the part's end
//       follows the digits after it (CH1.5, YBa2Cu3O6.5, CH1.5 2H2O), or when the formula has
//       another count that is surely decimal by these rules (Li1.2Ni0.2Mn0.6O2);
//     - a hydrate dot when the digits after it are followed by another '.' and digits (a decimal
//       multiplier, C6H6.0.5H2O) or by a solvent of crystallisation: a bracketed library name or
//       a composition of whole atoms that a library fragment of two atoms or more has (CuSO4.5H2O,
//       Na2SO4.10H2O, CaCl2.2H2O);
//     - else refused, showing both spellings: Sr2FeO3.5Cl is Sr2FeO3·5Cl or Sr2Fe(O3.5)Cl.
//     Inside brackets a '.' between digits is always a decimal point.
//   spaces and TABs anywhere between tokens ("Ru (bpy)3 Cl2 · 6 H2O"); a count after a bracket
//   may follow a blank; a blank and a number followed by a formula, outside brackets, start a new
//   part as a dot would ("NaCl 2H2O" is NaCl·2H2O, with a warning)
//   at most 10000 bytes of text
//
// How lines are made:
//   - every library fragment named in a part is one line, its Scale the product of the counts
//     and the multiplier that apply to it; the same fragment named twice in a part is one line;
//   - the first part's element symbols outside any fragment are one line per symbol, in the
//     order of their first appearance, the Scale being the sum of the symbol's counts; the line
//     is the library's single-atom fragment of that element where there is one, else it is
//     named by the symbol;
//   - every later (hydrate) part's element symbols outside any fragment make one line whose
//     Scale is the part's multiplier (1 without one) and whose counts are the part's; it is the
//     library fragment of the same composition where there is one, searching the groups from
//     the last listed one back (where the shipped library keeps its solvents, and where a group
//     the user creates is listed) and preferring a fragment whose name is not merely its
//     composition text (H2O is water, not the aqua ligand "H2O"; C7H8 is toluene, not nbd),
//     else it is named by the part's own text without multiplier and spaces. A hydrate part
//     whose counts are not whole atoms (X·CH1.5) makes one line per element instead, as the
//     first part does, each with the Scale of its count times the multiplier;
//   A line that is a library fragment carries its group and fragment numbers, as if it had been
//   placed from the library; a line that names no library fragment has empty group and fragment
//   numbers (FormulaLine::group 0).
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "chem/ElementTable.h"
#include "chem/Fragment.h"
#include "core/Errors.h"

namespace tess::chem {

// What a typed formula is read against: the element list and the fragments of every group.
struct FormulaLibrary {
    struct Group {
        std::string file;                 // the name listed in the configuration list
        std::vector<Fragment> fragments;  // fragment f is fragments[f - 1]
        std::string fault;                // why the file did not read whole, or ""
    };

    ElementTable elements;
    // Group g is groups[g - 1]. A group file that does not read whole still lends the fragments
    // before its fault; the fault is named when a lookup fails.
    std::vector<Group> groups;

    // The fragments by the first byte of their name and by their counts, so that reading a
    // formula does not scan the whole library at every word. Built by BuildIndex() once the
    // groups are in, by whoever reads many formulas against one library; without it (or after
    // the groups change) the reader scans, with the same results.
    struct Index {
        size_t fragments = 0;  // how many the groups held when it was built
        std::vector<std::pair<int, int>> byFirstByte[256];  // (group, fragment), library order
        std::unordered_map<size_t, std::vector<std::pair<int, int>>> byCounts;  // by hash
        // Per element column k (element k + 1): the line an element written outside any
        // fragment makes, the library's single-atom fragment of it as (group, fragment) from 1,
        // or (0, 0); and the propyl-like names it may be mistaken for ("(nPr) or (iPr)" for Pr),
        // or "". Both depend on the library alone, and the reader asks for them at every symbol.
        std::vector<std::pair<int, int>> singleAtom;
        std::vector<std::string> alike;
        // The names that may be written without brackets (letters only, of a fragment of more
        // than one element) by their first byte, in library order, group and fragment from 0.
        struct Word {
            int group;
            int fragment;
            std::string name;
        };
        std::vector<Word> words[256];
        // Every fragment whose name starts with a letter, by that letter in lower case (0 for
        // 'a'), in library order, group and fragment from 0: the names that element symbols
        // written in capitals may spell in another case (BPY, OTF).
        std::vector<std::pair<int, int>> caseless[26];
    };
    std::shared_ptr<const Index> index;
    void BuildIndex();
    // The index when it still describes the groups, else nullptr.
    const Index* CurrentIndex() const;
};

// One formula line as the main window holds it.
struct FormulaLine {
    long double scale = 1;    // the Scale
    std::vector<int> counts;  // counts[k - 1]: atoms of element k in one unit
    std::string name;         // "Name of Fragment"
    int group = 0;            // the library fragment (group, fragment number), or 0 and 0
    int fragment = 0;
    bool selected = false;  // an unknown amount (·nH2O): to be fitted, Scale 1 until then
    bool hydrate = false;   // read from a part after a hydrate dot (·6H2O): solvent of
                            // crystallisation
};

// The lines of a formula and what the reader says about the way it read them: one sentence per
// warning, each naming its position ("'Pr' at position 1 read as the element Pr (praseodymium);
// for propyl write (nPr) or (iPr)").
struct FormulaReading {
    std::vector<FormulaLine> lines;
    std::vector<std::string> warnings;
};

inline constexpr size_t kMaxFormulaBytes = 10000;
inline constexpr int kMaxBracketDepth = 64;
inline constexpr long double kMaxAtoms = 1000000;

// A formula that cannot be read. `message` is one line that points at the place, counted in
// characters from 1: "Unknown element or fragment 'Xy' at position 7". what() adds the formula.
struct FormulaError : PlatformError {
    FormulaError(const std::string& message, int position, const std::string& formula,
                 const std::string& note = "");
    std::string message;
    int position;
    std::string formula;
    std::string note;  // a hint on how to write it, or ""
};

// The lines that `text` stands for. Throws FormulaError for an unknown symbol or name, an
// unbalanced bracket, a count or multiplier that is not a number of its kind, is 0 or is above
// the limit, a number where none belongs, an empty part or empty brackets, a '.' that may be a
// decimal point or a hydrate dot, a leading number that may be a mass number, brackets nested
// deeper than 64 levels and text longer than 10000 bytes. Text with nothing but blanks gives no
// lines.
std::vector<FormulaLine> ParseFormula(std::string_view text, const FormulaLibrary& library);
// The same, with the warnings.
FormulaReading ReadFormula(std::string_view text, const FormulaLibrary& library);
// The same into `into`, whose lines and their count vectors are reused for the new ones: a caller
// reading formula after formula allocates only when a formula makes more or longer lines than
// before. Whatever `into` held is replaced; when it throws, `into` holds no lines and no warnings.
void ReadFormula(std::string_view text, const FormulaLibrary& library, FormulaReading& into);

}  // namespace tess::chem
