/*
 * Checks how the text of an ion is read and written back. ParseIon takes two notations, a formula
 * with a charge behind it and an adduct built around M, and its result goes on to IonLabel, which
 * must give one uniform spelling. Refused texts have to throw an IonError with an exact message
 * and a position in the text. SplitCharge, ParseAdduct and IsAdductNotation are also called
 * directly, for the ambiguity note, a wrong sign inside the brackets and the choice between the
 * notations.
 */
#include <gtest/gtest.h>

#include "chem/Ion.h"

namespace tess::chem {
namespace {

// One accepted text and what it must parse to. The two notations fill different fields: an adduct
// row leaves formula empty and uses multiplier and parts, while a charged formula has multiplier 1
// and no parts.
struct Case {
    const char* text;
    bool adduct;
    const char* formula;  // charged formula: what stands before the charge
    long long multiplier;
    // Sign, count and formula of each part in the order written. The count stays positive and the
    // sign is kept apart, so "- 2Cl" is {-1, 2, "Cl"}.
    std::vector<IonPart> parts;
    // Signed, and 0 where the text carries no charge, as for plain C6H6.
    int charge;
    bool radical;
    const char* label;
    // Only whether a note is given; its wording is pinned for Fe3+ in a test of its own.
    bool note;
};

// Digits before a sign are the delicate case. Fe3+ is Fe3 with charge 1 and gets a note, whereas
// Fe^3+ and Fe+++ are both Fe with charge 3. After a closing bracket the digits belong to the
// charge, so [Ru(bpy)3]2+ has charge 2.
TEST(IonTest, Notations) {
    const std::vector<Case> cases = {
        {"[Ru(bpy)3]2+", false, "[Ru(bpy)3]", 1, {}, 2, false, "[Ru(bpy)3]2+", false},
        {"[Fe(CN)6]4-", false, "[Fe(CN)6]", 1, {}, -4, false, "[Fe(CN)6]4\u2212", false},
        {"NH4+", false, "NH4", 1, {}, 1, false, "NH4+", true},
        {"SO4^2-", false, "SO4", 1, {}, -2, false, "SO4^2\u2212", false},
        {"SO4 2-", false, "SO4", 1, {}, -2, false, "SO4^2\u2212", false},
        {"SO4\u00b2\u207b", false, "SO4", 1, {}, -2, false, "SO4^2\u2212", false},
        {"SO4 2\u2212", false, "SO4", 1, {}, -2, false, "SO4^2\u2212", false},
        {"C6H6+\u2022", false, "C6H6", 1, {}, 1, true, "C6H6+\u2022", true},
        {"C6H6\u2022+", false, "C6H6", 1, {}, 1, true, "C6H6+\u2022", true},
        {"C6H6+\xb7", false, "C6H6", 1, {}, 1, true, "C6H6+\u2022", true},
        {"SO4\xb2-", false, "SO4", 1, {}, -2, false, "SO4^2\u2212", false},
        {"Fe+++", false, "Fe", 1, {}, 3, false, "Fe^3+", false},
        {"Fe3+", false, "Fe3", 1, {}, 1, false, "Fe3+", true},
        {"Fe^3+", false, "Fe", 1, {}, 3, false, "Fe^3+", false},
        {"  C6H6  ", false, "C6H6", 1, {}, 0, false, "C6H6", false},
        {"[M+H]+", true, "", 1, {{1, 1, "H"}}, 1, false, "[M + H]+", false},
        {"[M+Na]+", true, "", 1, {{1, 1, "Na"}}, 1, false, "[M + Na]+", false},
        {"[M+NH4]+", true, "", 1, {{1, 1, "NH4"}}, 1, false, "[M + NH4]+", false},
        {"[M+2H]2+", true, "", 1, {{1, 2, "H"}}, 2, false, "[M + 2H]2+", false},
        {"[M-H]-", true, "", 1, {{-1, 1, "H"}}, -1, false, "[M \u2212 H]\u2212", false},
        {"[M+HCOO]-", true, "", 1, {{1, 1, "HCOO"}}, -1, false, "[M + HCOO]\u2212", false},
        {"[2M+Na]+", true, "", 2, {{1, 1, "Na"}}, 1, false, "[2M + Na]+", false},
        {"[M]+", true, "", 1, {}, 1, false, "[M]+", false},
        {"[M]+\u2022", true, "", 1, {}, 1, true, "[M]+\u2022", false},
        {"[M \u2212 2Cl]2+", true, "", 1, {{-1, 2, "Cl"}}, 2, false, "[M \u2212 2Cl]2+", false},
        {"[M-PF6]+", true, "", 1, {{-1, 1, "PF6"}}, 1, false, "[M \u2212 PF6]+", false},
        {"[M+H-H2O]+",
         true,
         "",
         1,
         {{1, 1, "H"}, {-1, 1, "H2O"}},
         1,
         false,
         "[M + H \u2212 H2O]+",
         false},
        {"[M+(MeCN)+H]+",
         true,
         "",
         1,
         {{1, 1, "(MeCN)"}, {1, 1, "H"}},
         1,
         false,
         "[M + (MeCN) + H]+",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Ion ion = ParseIon(c.text);
        EXPECT_EQ(ion.adduct, c.adduct);
        EXPECT_EQ(ion.formula, c.formula);
        EXPECT_EQ(ion.multiplier, c.multiplier);
        // Fatal on purpose: the loop below indexes ion.parts by the expected size and would read
        // past its end if fewer parts came back.
        ASSERT_EQ(ion.parts.size(), c.parts.size());
        for (size_t i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(ion.parts[i].sign, c.parts[i].sign);
            EXPECT_EQ(ion.parts[i].count, c.parts[i].count);
            EXPECT_EQ(ion.parts[i].formula, c.parts[i].formula);
        }
        EXPECT_EQ(ion.charge, c.charge);
        EXPECT_EQ(ion.radical, c.radical);
        // The label is made from the parsed ion, not from the typed text, so different spellings
        // meet in one label: SO4 2- and SO4^2- both expect the caret form with a true minus sign.
        EXPECT_EQ(IonLabel(ion), c.label);
        EXPECT_EQ(!ion.note.empty(), c.note) << ion.note;
    }
}

TEST(IonTest, TheNoteSaysWhichReadingWasTaken) {
    EXPECT_EQ(SplitCharge("Fe3+").note,
              "\"Fe3+\" is read as Fe3 with the charge +; for Fe with the charge 3+ write "
              "Fe^3+.");
}

TEST(IonTest, Refusals) {
    struct Bad {
        const char* text;
        const char* message;
        // Counted from 1, and one past the end when something is missing there: "[M+H" has four
        // characters and reports 5. For "[M+H]+x" it is 6, where the charge begins, not the stray
        // x at 7.
        int position;
    };
    const std::vector<Bad> cases = {
        {"[M+H]", "The charge is missing after ']' (for example [M+H]+ or [M-H]-)", 6},
        {"[M+H", "The ']' is missing", 5},
        {"[M+]+", "A part needs a formula after its sign", 4},

        {"[M+H]2", "Expected the charge after ']' (2+, +, -, 2-)", 6},
        {"[M+H]+x", "Expected the charge after ']' (2+, +, -, 2-)", 6},
        {"[0M+H]+", "The count of M must not be 0", 2},
        {"[M+0H]+", "The count of a part must not be 0", 4},
        {"2+", "A charge needs a formula in front of it", 1},
        {"C6H6 0+", "A charge of 0 is no charge", 6},
        {"Fe3++",
         "Write the charge either as a count and one sign (3+) or as repeated signs "
         "(+++), not both",
         3},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.text);
        try {
            ParseIon(b.text);
            // Reached only if nothing was thrown; without it an accepted text would pass
            // unnoticed, since the checks sit in the catch block.
            ADD_FAILURE() << "accepted";
        } catch (const IonError& e) {
            EXPECT_EQ(e.message, b.message);
            EXPECT_EQ(e.position, b.position);
        }
    }
}

TEST(IonTest, AdductNotationRefusesOtherSigns) {
    try {
        ParseAdduct("[M*H]+");
        ADD_FAILURE() << "accepted";
    } catch (const IonError& e) {
        EXPECT_EQ(e.message, "Expected '+', '-' or ']'");
        EXPECT_EQ(e.position, 3);
    }
}

// An opening "[M" alone does not make an adduct, as Mn and Mo begin the same way. Blanks inside
// the brackets and a multiplier before M do not prevent one.
TEST(IonTest, FormulasThatAreNoAdducts) {
    EXPECT_FALSE(IsAdductNotation("[Mn(CO)5]Br"));
    EXPECT_FALSE(IsAdductNotation("[Mo6Cl14]2-"));
    EXPECT_TRUE(IsAdductNotation(" [ 2M + Na ]+"));
    // Read as a charged formula, the text keeps its brackets in formula and loses only the charge.
    EXPECT_EQ(ParseIon("[Mn(CO)5]+").formula, "[Mn(CO)5]");
}

}  // namespace
}  // namespace tess::chem
