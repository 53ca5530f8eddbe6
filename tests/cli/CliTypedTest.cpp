// tessaline-cli computes from the data set read once and from chem values: the data files are
// not read again per formula, and the JSON carries the exact composition, not the window's
// 15-digit texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "CliRun.h"
#include "Recording.h"
#include "cli/Cli.h"

namespace tess::testing {
namespace {

namespace fs = std::filesystem;

using DataCopy = ShippedDataCopy;

// Standard input that empties the data folder once its first line has been read: every later
// formula must come from what the run loaded at its start.
class EmptyingInput : public std::streambuf {
  public:
    EmptyingInput(std::vector<std::string> lines, std::string folder)
        : lines_(std::move(lines)), folder_(std::move(folder)) {}

  protected:
    int_type underflow() override {
        if (next_ == 1)
            for (const auto& e : fs::directory_iterator(folder_)) fs::remove(e.path());
        if (next_ >= lines_.size()) return traits_type::eof();
        current_ = lines_[next_++] + "\n";
        setg(current_.data(), current_.data(), current_.data() + current_.size());
        return traits_type::to_int_type(current_[0]);
    }

  private:
    std::vector<std::string> lines_;
    std::string folder_;
    std::string current_;
    size_t next_ = 0;
};

TEST(CliTyped, TheDataFilesAreReadOncePerRun) {
    for (const char* command : {"composition", "pattern", "mass", "fit"}) {
        SCOPED_TRACE(command);
        DataCopy data;
        const bool fit = std::string(command) == "fit";
        EmptyingInput buffer({fit ? "C6H6·H2O" : "C6H6", "[Ru(bpy)3]Cl2·6H2O", "CuSO4·5H2O"},
                             data.path());
        std::istream in(&buffer);
        std::ostringstream out, err;
        std::vector<std::string> args = {command, "-", "--data", data.path()};
        if (fit) args.insert(args.end(), {"--found", "H=4.88", "--fit", "water"});
        const int status = cli::Run(args, in, out, err, {"", "/nonexistent-home", ""});
        EXPECT_EQ(status, 0) << err.str();
        EXPECT_TRUE(fs::is_empty(data.path())) << "the folder was emptied during the run";
        EXPECT_NE(out.str().find("Cu"), std::string::npos) << out.str();
    }
}

// The weight percentages of [Ru(bpy)3]Cl2·6H2O in JSON are the exact ones to a double's
// precision. Oracle: tests/chem/composition_reference.py, the fractions of C 12.011, H 1.008,
// N 14.007, O 15.999, Cl 35.45, Ru 101.07 (the shipped weights): C 48.132306738763384556...,
// H 4.8472931671974181966..., N 11.226196328196798393..., O 12.822725426916582958...,
// Cl 9.4707089273119750369..., Ru 13.500769411613840860... The windows' cells hold 15 digits
// (48.1323067387634), which the command line wrote before it composed typed values.
TEST(CliTyped, JsonPercentagesAreTheExactComposition) {
    DataCopy data;
    std::istringstream in;
    std::ostringstream out, err;
    ASSERT_EQ(cli::Run({"composition", "[Ru(bpy)3]Cl2·6H2O", "--json", "--data", data.path()}, in,
                       out, err, {"", "/nonexistent-home", ""}),
              0)
        << err.str();
    const struct {
        const char* symbol;
        long double exact;
    } cases[] = {{"C", 48.132306738763384556L},  {"H", 4.8472931671974181966L},
                 {"N", 11.226196328196798393L},  {"O", 12.822725426916582958L},
                 {"Cl", 9.4707089273119750369L}, {"Ru", 13.500769411613840860L}};
    const std::string json = out.str();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        const std::string key = std::string("{\"symbol\":\"") + c.symbol + "\",";
        const size_t at = json.find(key);
        ASSERT_NE(at, std::string::npos) << json;
        const size_t p = json.find("\"percent\":", at);
        const double got = std::strtod(json.c_str() + p + 10, nullptr);
        // Within one unit in the last place of the double nearest the exact value.
        EXPECT_LE(std::fabs(got - static_cast<double>(c.exact)),
                  std::nextafter(static_cast<double>(c.exact), 1e9) - static_cast<double>(c.exact))
            << got;
    }
    EXPECT_NE(json.find("\"weight\":748.624,"), std::string::npos) << json;
}

}  // namespace
}  // namespace tess::testing
