// The isotope calculation and the plot's range boxes name the cell or box that does not convert:
// the totals and atomic weights of the main window, the abundance file's line and column, and the
// lower and upper m/z limits. The error stays a ConversionError.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PatternTestSupport.h"
#include "core/Errors.h"
#include "isotopes/Pattern.h"
#include "isotopes/Plot.h"

namespace tess::testing {
namespace {

// Carbon and oxygen (CO): weights and abundances of the shipped table, rounded.
std::vector<TestElement> CarbonMonoxide() {
    return {{"C", "12.011", 1, {{0, "98.93"}, {1, "1.07"}}, "1"},
            {"O", "15.999", 2, {{0, "99.757"}, {1, "0.038"}, {2, "0.205"}}, "1"}};
}

TEST(IsotopeConversionPlace, NamesTheCellOrBox) {
    struct Case {
        const char* name;
        std::function<void(PatternFixture&)> spoil;
        bool plot;  // Apply on the plot instead of Calculate
        std::string message;
    };
    // The abundance file with one field of one line replaced.
    const auto abundanceField = [](int line, int field, const std::string& text) {
        return [=](PatternFixture& t) {
            const std::vector<TestElement> e = CarbonMonoxide();
            std::string file;
            for (int i = 0; i < 2; ++i) {
                std::string l = AbundanceLine(e[i].width, e[i].isotopes, e[i].symbol);
                if (i + 1 == line) {
                    size_t start = 0;
                    for (int f = 0; f < field; ++f) start = l.find('\t', start) + 1;
                    l.replace(start, l.find('\t', start) - start, text);
                }
                file += l + "\r\n";
            }
            t.dir.write("abundances.txt", file);
        };
    };
    const std::vector<Case> cases = {
        {"total of an element", [](PatternFixture& t) { t.setTotal(2, "1 1/2"); }, false,
         "Totals, O: '1 1/2' is not a valid floating point value"},
        {"atomic weight",
         [](PatternFixture& t) {
             t.ws.Form1.StringGrid2.SetCell(1, form1::ElementRow::Weight, "12.0.1");
         },
         false, "Element list, atomic weight of C: '12.0.1' is not a valid floating point value"},
        {"abundance", abundanceField(2, 11, "0,038"), false,
         "abundances.txt line 2 (O), x1: '0,038' is not a valid floating point value"},
        {"offset", abundanceField(2, 2, "+2 u"), false,
         "abundances.txt line 2 (O), p2: '+2 u' is not a valid integer value"},
        {"Width", abundanceField(1, 0, "w"), false,
         "abundances.txt line 1 (C), Width: 'w' is not a valid integer value"},
        {"lower m/z limit", [](PatternFixture& t) { t.f.Edit1.Text = "abc"; }, true,
         "Lower m/z limit: 'abc' is not a valid floating point value"},
        {"upper m/z limit", [](PatternFixture& t) { t.f.Edit2.Text = ""; }, true,
         "Upper m/z limit: '' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternFixture t;
        t.setElements(CarbonMonoxide(), 28.01);
        if (c.plot) form11::CalculateClick(t.ws);
        c.spoil(t);
        try {
            if (c.plot)
                form11::Button1Click(t.ws);
            else
                form11::CalculateClick(t.ws);
            ADD_FAILURE() << "no conversion error";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace tess::testing
