// How sure a fit is, and the nearest formulas, against tools/verdict_reference.py: exact rational
// composition, a Jacobian by exact central differences (not the program's analytic one), exact
// (JᵀJ)⁻¹, and mpmath's eigenvalues at 50 digits; committed as
// tests/fixtures/fitting/verdict_reference.txt. Cases: the described worked example after
// Optimize (one found value, one line: no degree of freedom), [Ru(bpy)3]Cl2·nH2O with the water
// as Optimize leaves it for C 48.10, H 4.88, N 11.20, water and methanol from C and H only, and
// water and methanol from two determinations and a chloride found for its line.
#include <gtest/gtest.h>

#include <cmath>

#include "VerdictSetup.h"
#include "fitting/Verdict.h"

namespace tess {
namespace {

using namespace fittingtest;

long double Ref(const std::string& text) { return std::stold(text); }

void ExpectClose(long double actual, const std::string& expected, long double rel,
                 const char* what) {
    const long double e = Ref(expected);
    EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(e),
                static_cast<double>(std::fabs(e) * rel + 1e-300L))
        << what;
}

class VerdictReference : public ::testing::TestWithParam<char> {};

TEST_P(VerdictReference, StatisticsAndNearestFormulasAgreeWithTheExactComputation) {
    ScopedDecimalSeparator sep(GetParam());
    const std::vector<RefCase> cases = ReadReference();
    ASSERT_GE(cases.size(), 4u);
    for (const RefCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        Build(s.ws, c);
        const verdict::Input in = verdict::ReadInput(s.ws);
        const verdict::Composition now = verdict::Compose(in, verdict::CurrentScales(in));
        for (const auto& [symbol, text] : c.calcd) {
            const size_t k =
                std::find(in.symbols.begin(), in.symbols.end(), symbol) - in.symbols.begin();
            EXPECT_EQ(TwoDecimalText(now.percent[k]), loc(text)) << symbol;
        }

        if (!c.figures.count("n")) continue;  // a case of the optimum only
        const verdict::Statistics st = verdict::MakeStatistics(in);
        EXPECT_EQ(st.problem, "");
        EXPECT_EQ(st.n, std::stoi(c.figures.at("n")));
        EXPECT_EQ(st.p, std::stoi(c.figures.at("p")));
        EXPECT_EQ(st.dof, std::stoi(c.figures.at("dof")));
        ExpectClose(st.residualSquares, c.figures.at("rss"), 1e-12L, "sum of squares");
        EXPECT_EQ(st.hasVariance, c.figures.at("variance") != "none");
        if (st.hasVariance)
            ExpectClose(st.residualVariance, c.figures.at("variance"), 1e-12L, "s²");
        ASSERT_EQ(st.lines.size(), c.se.size());
        for (const verdict::LineStatistic& ls : st.lines) {
            const std::string& se = c.se.at(ls.row);
            if (se == "none") {
                EXPECT_FALSE(ls.hasError);
                EXPECT_EQ(ls.errorText, "no degree of freedom left");
            } else {
                EXPECT_TRUE(ls.hasError);
                ExpectClose(ls.standardError, se, 1e-10L, "standard error");
            }
        }
        for (const auto& [rows, r] : c.corr) {
            int i = -1, j = -1;
            for (size_t x = 0; x < st.lines.size(); ++x) {
                if (st.lines[x].row == rows.first) i = static_cast<int>(x);
                if (st.lines[x].row == rows.second) j = static_cast<int>(x);
            }
            ASSERT_FALSE(st.correlation.empty());
            ExpectClose(st.correlation[i][j], r, 1e-10L, "correlation");
            ExpectClose(st.correlation[j][i], r, 1e-10L, "correlation");
        }
        ExpectClose(st.conditionNumber, c.figures.at("kappa"), 1e-9L, "condition number");

        std::map<std::string, std::vector<RefAlternative>> bySteps;
        for (const RefAlternative& a : c.alternatives) bySteps[a.step].push_back(a);
        for (const auto& [step, expected] : bySteps) {
            SCOPED_TRACE("step " + step);
            const verdict::Alternatives alts = verdict::MakeAlternatives(in, Ref(step));
            ASSERT_EQ(alts.list.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                SCOPED_TRACE(i);
                ASSERT_EQ(alts.list[i].scales.size(), expected[i].scales.size());
                for (size_t j = 0; j < expected[i].scales.size(); ++j)
                    EXPECT_EQ(static_cast<double>(alts.list[i].scales[j]),
                              static_cast<double>(Ref(expected[i].scales[j])));
                ExpectClose(alts.list[i].largestDifference, expected[i].largest, 1e-9L,
                            "largest |Δ|");
                EXPECT_EQ(alts.list[i].passes, expected[i].passes);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, VerdictReference, ::testing::Values('.', ','));

}  // namespace
}  // namespace tess
