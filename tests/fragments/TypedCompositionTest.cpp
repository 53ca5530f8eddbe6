// The Composition box typed into: a formula read by the formula box's parser fills the edited
// fragment's counts. Data: LibraryFixture.h (C, H, O; solvents benzene, methane, ethanol, water,
// acetone; ligands acetate C2H3O2, vacancy). Expected counts are worked by hand from the formulas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibraryFixture.h"
#include "app/FormulaLibrary.h"
#include "core/Errors.h"
#include "fragments/Library.h"
#include "fragments/TypedComposition.h"

namespace tess {
namespace {

using testing::LibraryData;

TEST(CompositionTyped, FormulaFillsTheEditedFragmentsCounts) {
    struct Case {
        const char* typed;
        const char* counts;  // C|H|O in the editor
        const char* shown;   // the Composition box afterwards
    } cases[] = {
        {"C2H6O", "2|6|1", "C2H6O"},         {"C10 H8 O2", "10|8|2", "C10H8O2"},
        {"CH3CH2OH", "2|6|1", "C2H6O"},       // symbols counted wherever they stand
        {"(ethanol)", "2|6|1", "C2H6O"},      // a library fragment by name
        {"(acetate)2", "4|6|4", "C4H6O4"},    // a bracket with its count
        {"C6H6·H2O", "6|8|1", "C6H8O"},       // a hydrate part: whole atoms still
        {"CH3(CH2)4CH3", "6|14|0", "C6H14"},  // nested counts
        {"(vacancy)", "0|0|0", ""},           // no atoms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        LibraryData d;
        d.Open();
        const std::string before = d.FragmentRow(0);
        d.ws.Form3.Composition.Text = c.typed;
        form3::CompositionTyped(d.ws);
        EXPECT_EQ(d.EditorCounts(), c.counts);
        EXPECT_EQ(d.ws.Form3.Composition.Text, c.shown);
        EXPECT_EQ(d.FragmentRow(0), before) << "the table changes only with Update";
        EXPECT_TRUE(d.platform.messages.empty());
    }
}

// What cannot be read changes no count, and the box names the counts it holds again.
TEST(CompositionTyped, UnreadableOrFractionalFormulasChangeNothing) {
    struct Case {
        const char* typed;
        const char* error;  // part of the message
    } cases[] = {
        {"C6H6Xy", "Xy"},
        {"C6(H6", ""},
        {"C6H6·0.5H2O", "holds 0.5 O"},  // 6 + 0.5 x 2 H is whole, but 0.5 O is not
        {"C2H6O·0.5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        LibraryData d;
        d.Open();
        d.ws.Form3.Composition.Text = c.typed;
        try {
            form3::CompositionTyped(d.ws);
            ADD_FAILURE() << "read";
        } catch (const PlatformError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        EXPECT_EQ(d.EditorCounts(), "6|6|0") << "benzene's counts stay";
        EXPECT_EQ(d.ws.Form3.Composition.Text, "C6H6");
    }
}

TEST(CompositionTyped, BlankOrUnchangedTextDoesNothing) {
    for (const char* typed : {"", "   ", "C6H6"}) {
        SCOPED_TRACE(typed);
        LibraryData d;
        d.Open();
        const auto revision = d.ws.Form3.StringGrid1.revision();
        d.ws.Form3.Composition.Text = typed;
        form3::CompositionTyped(d.ws);
        EXPECT_EQ(d.ws.Form3.StringGrid1.revision(), revision);
        EXPECT_EQ(d.ws.Form3.Composition.Text, typed);
    }
}

TEST(WholeCounts, ScalesTimesCountsSummedPerElement) {
    std::vector<FormulaLine> lines(2);
    lines[0].scale = 3;
    lines[0].counts = {10, 8, 2};
    lines[1].scale = 0.5L;
    lines[1].counts = {0, 2, 0};
    EXPECT_EQ(WholeCounts(lines, chem::ElementTable({{"C", {}}, {"H", {}}, {"N", {}}}), "x"),
              (std::vector<int>{30, 25, 6}));
    lines[1].counts = {0, 1, 0};
    try {
        WholeCounts(lines, chem::ElementTable({{"C", {}}, {"H", {}}, {"N", {}}}), "(bpy)3·0.5H");
        ADD_FAILURE();
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "\"(bpy)3·0.5H\" holds 24.5 H: a fragment holds whole atoms. Type a formula "
                  "whose counts are whole numbers.");
    }
}

}  // namespace
}  // namespace tess
