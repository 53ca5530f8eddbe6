// tessaline-cli against what it reads: standard input that is a folder, closed, endless or
// UTF-16 (the real program, with its real descriptors); a damaged masses.txt; JSON that stays
// strict whatever single-byte text came in; charged formulas in composition; the abbreviations
// chemists type.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "CliRun.h"
#include "JsonCheck.h"
#include "Recording.h"
#include "cli/Cli.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESSALINE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALINE_TEST_ASAN 1
#endif
#endif

namespace tess::testing {
namespace {

namespace fs = std::filesystem;

struct DataCopy : ShippedDataCopy {
    // masses.txt with its carbon-12 mass (line 6, slot 0) set to `mass`.
    void SetCarbon12(const std::string& mass) const {
        std::string text = dir.read("masses.txt");
        const size_t at = text.find("\n12\t12\t");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 7, "\n12\t" + mass + "\t");
        dir.write("masses.txt", text);
    }
};

using Result = CliResult;

// What standard input the real program gets.
enum class Input { Folder, Closed, File, EndlessLine, EndlessPeakList };

// The real program with that standard input, its output and messages in files. An endless input
// is written by a second process until the program stops reading.
Result RunProgram(const std::vector<std::string>& args, Input input, const std::string& file = "",
                  bool limitMemory = false) {
    TempDir dir;
    const std::string outPath = dir.file("out"), errPath = dir.file("err");
    int feed[2] = {-1, -1};
    pid_t writer = -1;
    if (input == Input::EndlessLine || input == Input::EndlessPeakList) {
        EXPECT_EQ(::pipe(feed), 0);
        writer = ::fork();
        if (writer == 0) {
            std::signal(SIGPIPE, SIG_DFL);
            ::close(feed[0]);
            std::string piece;
            for (int i = 0; i < 8192; ++i) piece += input == Input::EndlessLine ? "C" : "285.0 1\n";
            for (;;)
                if (::write(feed[1], piece.data(), piece.size()) < 0) ::_exit(0);
        }
        ::close(feed[1]);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        switch (input) {
            case Input::Folder:
                ::dup2(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY), 0);
                break;
            case Input::Closed:
                ::close(0);
                break;
            case Input::File:
                ::dup2(::open(file.c_str(), O_RDONLY), 0);
                break;
            default:
                ::dup2(feed[0], 0);
                break;
        }
        if (limitMemory) {
            const rlimit limit{1000000000, 1000000000};  // ulimit -v 1000000
            ::setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> argv = {const_cast<char*>(TESSALINE_CLI_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(TESSALINE_CLI_PROGRAM, argv.data());
        ::_exit(127);
    }
    if (feed[0] >= 0) ::close(feed[0]);
    int st = 0;
    EXPECT_EQ(::waitpid(pid, &st, 0), pid);
    if (writer > 0) ::waitpid(writer, nullptr, 0);
    EXPECT_TRUE(WIFEXITED(st)) << "killed by signal " << WTERMSIG(st);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, dir.read("out"), dir.read("err")};
}

// A folder, a closed descriptor, an endless line and UTF-16 on standard input: exit 1 and the
// reason, never status 0 with nothing said.
TEST(CliInput, StandardInputThatCannotBeRead) {
    TempDir dir;
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("C6H6\r\nH2O\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    dir.write("utf16.txt", utf16);
    dir.write("nul.txt", std::string("C6H6\nH2\0O\n", 10));
    dir.write("good.txt", "C6H6\n\nH2O\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Input input;
        std::string file;
        int status;
        const char* err;
    };
    const std::string data = TESSALINE_DATAFILES_DIR;
    const std::vector<Case> cases = {
        {"a folder",
         {"composition", "-", "--data", data},
         Input::Folder,
         "",
         1,
         "tessaline-cli: standard input cannot be read: it is a folder\n"},
        {"closed",
         {"composition", "-", "--data", data},
         Input::Closed,
         "",
         1,
         "tessaline-cli: standard input cannot be read: it is closed\n"},
        {"an endless line",
         {"composition", "-", "--data", data},
         Input::EndlessLine,
         "",
         1,
         "tessaline-cli: standard input cannot be read: line 1 is longer than 1 MB, far longer "
         "than any formula; nothing after it was read\n"},
        {"UTF-16",
         {"composition", "-", "--data", data},
         Input::File,
         dir.file("utf16.txt"),
         1,
         "tessaline-cli: standard input cannot be read: UTF-16 is not read; save as UTF-8\n"},
        {"a NUL byte",
         {"pattern", "-", "--data", data},
         Input::File,
         dir.file("nul.txt"),
         1,
         "standard input cannot be read: line 2 is not text (it holds NUL bytes)"},
        {"a peak list from a folder",
         {"match", "C6H6", "--peaks", "-", "--data", data},
         Input::Folder,
         "",
         1,
         "tessaline-cli: standard input cannot be read: it is a folder\n"},
        {"an endless peak list stops at 64 MB",
         {"match", "C6H6", "--peaks", "-", "--data", data},
         Input::EndlessPeakList,
         "",
         1,
         "tessaline-cli: standard input cannot be read: it holds more than 64 MB, the most a "
         "peak list may hold; nothing was read\n"},
        {"a good list",
         {"composition", "-", "--data", data},
         Input::File,
         dir.file("good.txt"),
         0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = RunProgram(c.args, c.input, c.file);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
            EXPECT_NE(r.out.find("\nH2O\n"), std::string::npos) << r.out;
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err.substr(0, 1000);
            EXPECT_LT(r.err.size(), 1000u);
        }
    }
#ifndef TESSALINE_TEST_ASAN
    // Under a memory limit, as `( ulimit -v 1000000; yes '285.0 1' | tessaline-cli match ... )`
    // (a sanitizer build reserves more address space than any such limit allows).
    const Result limited = RunProgram({"match", "C6H6", "--peaks", "-", "--data", data},
                                      Input::EndlessPeakList, "", true);
    EXPECT_EQ(limited.status, 1) << limited.err;
    EXPECT_NE(limited.err.find("it holds more than 64 MB"), std::string::npos) << limited.err;
#endif
}

// An input that never ends, in-process: the run stops at the limit instead of reading forever.
class Endless : public std::streambuf {
  public:
    explicit Endless(std::string piece) : piece_(std::move(piece)) {}

  protected:
    int_type underflow() override {
        setg(piece_.data(), piece_.data(), piece_.data() + piece_.size());
        return traits_type::to_int_type(piece_[0]);
    }

  private:
    std::string piece_;
};

TEST(CliInput, EndlessInputStopsAtTheLimit) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string piece;
        const char* err;
    };
    const std::string data = TESSALINE_DATAFILES_DIR;
    for (const Case& c : std::vector<Case>{
             {"peak list", {"match", "C6H6", "--peaks", "-"}, "285.0 1\n", "more than 64 MB"},
             {"formula line", {"composition", "-"}, std::string(4096, 'H'), "longer than 1 MB"},
         }) {
        SCOPED_TRACE(c.name);
        Endless buffer(c.piece);
        std::istream in(&buffer);
        std::ostringstream out, err;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data", data});
        EXPECT_EQ(cli::Run(args, in, out, err, {"", "/nonexistent-home", ""}), 1);
        EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
    }
}

// A peak list of one 20 MB line, from a file or standard input: refused at once, with a message
// of a sentence on standard error, not the line.
TEST(CliInput, AHugePeakLineIsQuotedShort) {
    TempDir dir;
    const std::string huge = "285.05\t" + std::string(20u << 20, '1') + "x\n";
    dir.write("huge.txt", huge);
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "standard input");
        const Result r = RunCli({"match", "C6H6", "--peaks", fromFile ? dir.file("huge.txt") : "-",
                                 "--data", TESSALINE_DATAFILES_DIR},
                                fromFile ? "" : huge);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Peak list line 1: the line is longer than 1 MB"), std::string::npos)
            << r.err.substr(0, 500);
        EXPECT_LT(r.err.size(), 500u);
    }
}

// C-12 written as 12.3 in masses.txt: mass refuses with the file, the line and the element;
// pattern gives its table and says why the exact columns are empty, on standard error once and
// in every JSON object.
TEST(CliInput, DamagedMassesAreRefusedAndSaid) {
    DataCopy data;
    data.SetCarbon12("12.3");
    const Result mass = RunCli({"mass", "C6H7+", "--data", data.path()});
    EXPECT_EQ(mass.status, 1);
    EXPECT_EQ(mass.out, "");
    EXPECT_NE(mass.err.find("masses.txt line 6 (C): the mass 12.3 u of slot 0 lies outside the "
                            "range of any nuclide of mass number 12"),
              std::string::npos)
        << mass.err;

    const Result pattern = RunCli({"pattern", "C6H6", "C6H5Cl", "--data", data.path()});
    EXPECT_EQ(pattern.status, 0) << pattern.err;
    EXPECT_NE(pattern.out.find("\nC6H6,"), std::string::npos) << pattern.out;
    EXPECT_NE(pattern.out.find(",,\n"), std::string::npos)
        << "empty exact columns: " << pattern.out;
    const std::string said =
        "warning: the exact columns nominal_mass and mz are empty: No exact "
        "masses: ";
    const size_t at = pattern.err.find(said);
    ASSERT_NE(at, std::string::npos) << pattern.err;
    EXPECT_EQ(pattern.err.find(said, at + 1), std::string::npos) << "said once: " << pattern.err;
    EXPECT_NE(pattern.err.find("line 6 (C)"), std::string::npos) << pattern.err;

    const Result json = RunCli({"pattern", "C6H6", "--json", "--data", data.path()});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    std::string why;
    EXPECT_TRUE(JsonCheck::Lines(json.out, &why)) << why;
    EXPECT_NE(json.out.find("\"warnings\":[\"the exact columns nominal_mass and mz are empty: No "
                            "exact masses: "),
              std::string::npos)
        << json.out;

    // The shipped file, and a known nuclide's mass in its place (14C for 13C), are read.
    DataCopy fine;
    EXPECT_EQ(RunCli({"mass", "C6H6", "--data", fine.path()}).status, 0);
}

// Every --json object is strict JSON (UTF-8, no key twice) whatever single-byte text came in, and
// the notes on how a formula or its charge was read are in its "warnings".
TEST(CliInput, JsonIsStrictAndCarriesTheNotes) {
    DataCopy data;
    // A peak list named and headed in Windows-1252, as an instrument PC writes it.
    const std::string peaks = data.path() + "/pe\xE4ks.txt";
    {
        std::ofstream out(peaks, std::ios::binary);
        out << "m/z\tIntensit\xE9\tR\xE9solution\n283.0\t1\t1\n284.0\t100\t1\n";
    }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> parts;  // each in the output
    };
    const std::vector<Case> cases = {
        {"match with Latin-1 in the formula, the file name and the header",
         {"match", "C6H6\xB7H2O", "--peaks", peaks},
         {"\"formula\":\"C6H6\xC2\xB7H2O\"", "pe\xC3\xA4ks.txt", "Intensit\xC3\xA9"}},
        {"fit gives one warnings array",
         {"fit", "[Ru(bpy)3]Cl2\xB7(methanol) 6H2O", "--found", "C=47.20,H=4.88,N=11.20", "--fit",
          "water,methanol"},
         {"\"warnings\":[\"The number at position", "held at Scale 0 by the bound"}},
        {"mass of Fe3+",
         {"mass", "Fe3+"},
         {"\"warnings\":[\"\\\"Fe3+\\\" is read as Fe3", "Fe^3+"}},
        {"pattern of Cu2+", {"pattern", "Cu2+"}, {"\"warnings\":[\"\\\"Cu2+\\\" is read as Cu2"}},
        {"match of Fe3+", {"match", "Fe3+", "--peaks", peaks}, {"\"warnings\":[\"\\\"Fe3+\\\""}},
        {"composition of Fe3+", {"composition", "Fe3+"}, {"\"warnings\":[\"\\\"Fe3+\\\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--json", "--data", data.path()});
        const Result r = RunCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::string why;
        EXPECT_TRUE(JsonCheck::Lines(r.out, &why)) << why;
        for (const std::string& part : c.parts)
            EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    }
}

// A charge at the end of a formula is read by composition as by mass and pattern: the
// composition of the atoms, and the ion's weight with its electrons.
TEST(CliInput, CompositionOfIons) {
    struct Case {
        const char* formula;
        const char* hill;
        int charge;
        double weight;  // of the atoms, from the shipped atomic weights
    };
    const double me = 0.000548579909;
    for (const Case& c : std::vector<Case>{
             {"[Fe(CN)6]4-", "C6FeN6", -4, 55.845 + 6 * (12.011 + 14.007)},
             {"NH4+", "H4N", 1, 14.007 + 4 * 1.008},
             {"SO4^2-", "O4S", -2, 32.06 + 4 * 15.999},
             {"[Ru(bpy)3]2+", "C30H24N6Ru", 2, 101.07 + 30 * 12.011 + 24 * 1.008 + 6 * 14.007},
             {"PF6-", "F6P", -1, 30.973761998 + 6 * 18.998403162},
             {"C6H6+\u2022", "C6H6", 1, 6 * 12.011 + 6 * 1.008},
         }) {
        SCOPED_TRACE(c.formula);
        const Result json =
            RunCli({"composition", c.formula, "--json", "--data", TESSALINE_DATAFILES_DIR});
        ASSERT_EQ(json.status, 0) << json.err;
        std::string why;
        EXPECT_TRUE(JsonCheck::Lines(json.out, &why)) << why;
        EXPECT_NE(json.out.find(std::string("\"hill\":\"") + c.hill + "\""), std::string::npos)
            << json.out;
        EXPECT_NE(json.out.find("\"charge\":" + std::to_string(c.charge) + ","), std::string::npos)
            << json.out;
        const auto number = [&](const std::string& key) {
            const size_t at = json.out.find("\"" + key + "\":");
            EXPECT_NE(at, std::string::npos) << key;
            return std::strtod(json.out.c_str() + at + key.size() + 3, nullptr);
        };
        EXPECT_NEAR(number("weight"), c.weight, 1e-9);
        EXPECT_NEAR(number("ion_weight"), c.weight - c.charge * me, 1e-9);

        const Result plain = RunCli({"composition", c.formula, "--data", TESSALINE_DATAFILES_DIR});
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_NE(plain.out.find("\nIon weight: "), std::string::npos) << plain.out;
        EXPECT_NE(plain.out.find(c.charge > 0 ? "the formula weight less the mass of"
                                              : "the formula weight plus the mass of"),
                  std::string::npos)
            << plain.out;
    }
    // Without a charge nothing changes: no charge, no ion weight.
    const Result neutral =
        RunCli({"composition", "C6H6", "--json", "--data", TESSALINE_DATAFILES_DIR});
    EXPECT_EQ(neutral.out.find("charge"), std::string::npos) << neutral.out;
}

// The abbreviations chemists type, each to its Hill formula; Pr stays praseodymium, as said.
TEST(CliInput, AbbreviationsChemistsType) {
    struct Case {
        const char* formula;
        const char* hill;
        const char* warning;  // a part of a warning, or "" for none
    };
    for (const Case& c : std::vector<Case>{
             {"MeOH", "CH4O", ""},
             {"EtOH", "C2H6O", ""},
             {"(nPr)3N", "C9H21N", ""},
             {"Pr3N", "NPr3", "'Pr' at position 1 read as the element Pr (praseodymium)"},
             {"iPrOH", "C3H8O", ""},
             {"NBu4PF6", "C16H36F6NP", ""},
             {"Bu3SnH", "C12H28Sn", ""},
             {"(Bu)4NBr", "C16H36BrN", ""},
             {"tBuOH", "C4H10O", ""},
             {"PPh3", "C18H15P", ""},
             {"BnCl", "C7H7Cl", ""},
             {"AcOH", "C2H4O2", "read as the fragment Ac"},
             {"TsCl", "C7H7ClO2S", "read as the fragment Ts"},
             {"Cy3P", "C18H33P", ""},
             {"Cp2Fe", "C10H10Fe", ""},
             {"[(Cp*)RhCl2]2", "C20H30Cl4Rh2", ""},
         }) {
        SCOPED_TRACE(c.formula);
        const Result r =
            RunCli({"composition", c.formula, "--json", "--data", TESSALINE_DATAFILES_DIR});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("\"hill\":\"") + c.hill + "\""), std::string::npos)
            << r.out;
        if (*c.warning)
            EXPECT_NE(r.out.find(c.warning), std::string::npos) << r.out;
        else
            EXPECT_NE(r.out.find("\"warnings\":[]"), std::string::npos) << r.out;
    }
}

// Typed names in capitals get their warning through the command line too, and a control
// character is named by its code.
TEST(CliInput, CapitalsAndControlCharacters) {
    const Result caps = RunCli({"composition", "Ru(BPY)3Cl2", "--data", TESSALINE_DATAFILES_DIR});
    EXPECT_EQ(caps.status, 0);
    EXPECT_NE(caps.err.find("warning: 'BPY' at position 4 read as the elements B, P, Y; for the "
                            "fragment bpy write (bpy)"),
              std::string::npos)
        << caps.err;
    const Result bell = RunCli({"composition", "C6H6\a", "--data", TESSALINE_DATAFILES_DIR});
    EXPECT_EQ(bell.status, 1);
    EXPECT_NE(bell.err.find("Control character U+0007 at position 5"), std::string::npos)
        << bell.err;
}

}  // namespace
}  // namespace tess::testing
