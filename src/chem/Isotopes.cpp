#include "chem/Isotopes.h"

#include <algorithm>
#include <array>

namespace tess::chem {

namespace {

struct Entry {
    const char* symbol;
    const char* name;
    bool natural;  // has a natural isotopic composition, so a standard weight
    std::initializer_list<int> massNumbers;
};

// From tools/reference-data: the isotopes of isotopic-compositions.tsv for the 84 elements with a
// natural composition, and the mass number of the longest-lived isotope
// (standard-atomic-weights.tsv, column mass_number) for the others. IsotopesTest compares this
// table with both files.
const Entry kTable[] = {
    {"H", "hydrogen", true, {1, 2}},
    {"He", "helium", true, {3, 4}},
    {"Li", "lithium", true, {6, 7}},
    {"Be", "beryllium", true, {9}},
    {"B", "boron", true, {10, 11}},
    {"C", "carbon", true, {12, 13}},
    {"N", "nitrogen", true, {14, 15}},
    {"O", "oxygen", true, {16, 17, 18}},
    {"F", "fluorine", true, {19}},
    {"Ne", "neon", true, {20, 21, 22}},
    {"Na", "sodium", true, {23}},
    {"Mg", "magnesium", true, {24, 25, 26}},
    {"Al", "aluminium", true, {27}},
    {"Si", "silicon", true, {28, 29, 30}},
    {"P", "phosphorus", true, {31}},
    {"S", "sulfur", true, {32, 33, 34, 36}},
    {"Cl", "chlorine", true, {35, 37}},
    {"Ar", "argon", true, {36, 38, 40}},
    {"K", "potassium", true, {39, 40, 41}},
    {"Ca", "calcium", true, {40, 42, 43, 44, 46, 48}},
    {"Sc", "scandium", true, {45}},
    {"Ti", "titanium", true, {46, 47, 48, 49, 50}},
    {"V", "vanadium", true, {50, 51}},
    {"Cr", "chromium", true, {50, 52, 53, 54}},
    {"Mn", "manganese", true, {55}},
    {"Fe", "iron", true, {54, 56, 57, 58}},
    {"Co", "cobalt", true, {59}},
    {"Ni", "nickel", true, {58, 60, 61, 62, 64}},
    {"Cu", "copper", true, {63, 65}},
    {"Zn", "zinc", true, {64, 66, 67, 68, 70}},
    {"Ga", "gallium", true, {69, 71}},
    {"Ge", "germanium", true, {70, 72, 73, 74, 76}},
    {"As", "arsenic", true, {75}},
    {"Se", "selenium", true, {74, 76, 77, 78, 80, 82}},
    {"Br", "bromine", true, {79, 81}},
    {"Kr", "krypton", true, {78, 80, 82, 83, 84, 86}},
    {"Rb", "rubidium", true, {85, 87}},
    {"Sr", "strontium", true, {84, 86, 87, 88}},
    {"Y", "yttrium", true, {89}},
    {"Zr", "zirconium", true, {90, 91, 92, 94, 96}},
    {"Nb", "niobium", true, {93}},
    {"Mo", "molybdenum", true, {92, 94, 95, 96, 97, 98, 100}},
    {"Tc", "technetium", false, {97}},
    {"Ru", "ruthenium", true, {96, 98, 99, 100, 101, 102, 104}},
    {"Rh", "rhodium", true, {103}},
    {"Pd", "palladium", true, {102, 104, 105, 106, 108, 110}},
    {"Ag", "silver", true, {107, 109}},
    {"Cd", "cadmium", true, {106, 108, 110, 111, 112, 113, 114, 116}},
    {"In", "indium", true, {113, 115}},
    {"Sn", "tin", true, {112, 114, 115, 116, 117, 118, 119, 120, 122, 124}},
    {"Sb", "antimony", true, {121, 123}},
    {"Te", "tellurium", true, {120, 122, 123, 124, 125, 126, 128, 130}},
    {"I", "iodine", true, {127}},
    {"Xe", "xenon", true, {124, 126, 128, 129, 130, 131, 132, 134, 136}},
    {"Cs", "caesium", true, {133}},
    {"Ba", "barium", true, {130, 132, 134, 135, 136, 137, 138}},
    {"La", "lanthanum", true, {138, 139}},
    {"Ce", "cerium", true, {136, 138, 140, 142}},
    {"Pr", "praseodymium", true, {141}},
    {"Nd", "neodymium", true, {142, 143, 144, 145, 146, 148, 150}},
    {"Pm", "promethium", false, {145}},
    {"Sm", "samarium", true, {144, 147, 148, 149, 150, 152, 154}},
    {"Eu", "europium", true, {151, 153}},
    {"Gd", "gadolinium", true, {152, 154, 155, 156, 157, 158, 160}},
    {"Tb", "terbium", true, {159}},
    {"Dy", "dysprosium", true, {156, 158, 160, 161, 162, 163, 164}},
    {"Ho", "holmium", true, {165}},
    {"Er", "erbium", true, {162, 164, 166, 167, 168, 170}},
    {"Tm", "thulium", true, {169}},
    {"Yb", "ytterbium", true, {168, 170, 171, 172, 173, 174, 176}},
    {"Lu", "lutetium", true, {175, 176}},
    {"Hf", "hafnium", true, {174, 176, 177, 178, 179, 180}},
    {"Ta", "tantalum", true, {180, 181}},
    {"W", "tungsten", true, {180, 182, 183, 184, 186}},
    {"Re", "rhenium", true, {185, 187}},
    {"Os", "osmium", true, {184, 186, 187, 188, 189, 190, 192}},
    {"Ir", "iridium", true, {191, 193}},
    {"Pt", "platinum", true, {190, 192, 194, 195, 196, 198}},
    {"Au", "gold", true, {197}},
    {"Hg", "mercury", true, {196, 198, 199, 200, 201, 202, 204}},
    {"Tl", "thallium", true, {203, 205}},
    {"Pb", "lead", true, {204, 206, 207, 208}},
    {"Bi", "bismuth", true, {209}},
    {"Po", "polonium", false, {209}},
    {"At", "astatine", false, {210}},
    {"Rn", "radon", false, {222}},
    {"Fr", "francium", false, {223}},
    {"Ra", "radium", false, {226}},
    {"Ac", "actinium", false, {227}},
    {"Th", "thorium", true, {230, 232}},
    {"Pa", "protactinium", true, {231}},
    {"U", "uranium", true, {234, 235, 238}},
    {"Np", "neptunium", false, {237}},
    {"Pu", "plutonium", false, {244}},
    {"Am", "americium", false, {243}},
    {"Cm", "curium", false, {247}},
    {"Bk", "berkelium", false, {247}},
    {"Cf", "californium", false, {251}},
    {"Es", "einsteinium", false, {252}},
    {"Fm", "fermium", false, {257}},
    {"Md", "mendelevium", false, {258}},
    {"No", "nobelium", false, {259}},
    {"Lr", "lawrencium", false, {266}},
    {"Rf", "rutherfordium", false, {267}},
    {"Db", "dubnium", false, {268}},
    {"Sg", "seaborgium", false, {269}},
    {"Bh", "bohrium", false, {270}},
    {"Hs", "hassium", false, {269}},
    {"Mt", "meitnerium", false, {277}},
    {"Ds", "darmstadtium", false, {282}},
    {"Rg", "roentgenium", false, {282}},
    {"Cn", "copernicium", false, {285}},
    {"Nh", "nihonium", false, {286}},
    {"Fl", "flerovium", false, {290}},
    {"Mc", "moscovium", false, {290}},
    {"Lv", "livermorium", false, {293}},
    {"Ts", "tennessine", false, {294}},
    {"Og", "oganesson", false, {295}},
};

}  // namespace

std::vector<int> KnownMassNumbers(std::string_view symbol) {
    if (symbol == "H") return {1, 2, 3};  // 3H: tritium, in the element table as T
    for (const Entry& e : kTable)
        if (symbol == e.symbol) return std::vector<int>(e.massNumbers);
    return {};
}

bool HasStandardAtomicWeight(std::string_view symbol) {
    if (symbol == "D") return true;  // a stable isotope of hydrogen
    for (const Entry& e : kTable)
        if (symbol == e.symbol) return e.natural;
    return false;
}

std::string ElementName(std::string_view symbol) {
    if (symbol == "D") return "deuterium";
    if (symbol == "T") return "tritium";
    for (const Entry& e : kTable)
        if (symbol == e.symbol) return e.name;
    return "";
}

std::vector<std::string> ReferenceSymbols() {
    std::vector<std::string> out;
    for (const Entry& e : kTable) out.push_back(e.symbol);
    return out;
}

}  // namespace tess::chem
