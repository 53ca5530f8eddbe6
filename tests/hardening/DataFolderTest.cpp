// The per-user data folder that ./run and the installed launcher make with
// tools/make_data_folder.sh: where it goes (XDG rules), the decimal separator of its numbers, two
// starts at the same moment, a start killed half-way, and a folder that lost its Kestra.ini.
// Every case runs the real script in a scratch HOME with a stand-in `locale` command first on
// PATH, so the separator is the case's and never the machine's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Recording.h"

namespace tess::testing {
namespace {

namespace fs = std::filesystem;

const std::string kShipped = TESSALINE_DATAFILES_DIR;
const std::string kScript = std::string(TESSALINE_DATAFILES_DIR) + "/../tools/make_data_folder.sh";

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// A scratch home, a stand-in `locale` that answers `decimal_point` with the given bytes, and
// the environment the script sees.
struct Scene {
    TempDir dir;
    std::string home = dir.file("home");
    std::string xdg = dir.file("xdg");
    std::string bin = dir.file("bin");
    std::vector<std::string> env;

    explicit Scene(const std::string& decimalPoint = ".") {
        fs::create_directories(home);
        fs::create_directories(bin);
        setDecimalPoint(decimalPoint);
        env = {"HOME=" + home, "XDG_DATA_HOME=" + xdg, "PATH=" + bin + ":/usr/bin:/bin",
               "LC_ALL=C"};
    }
    void setDecimalPoint(const std::string& bytes) {
        std::string octal;
        for (unsigned char c : bytes) {
            char b[8];
            std::snprintf(b, sizeof b, "\\%03o", c);
            octal += b;
        }
        const std::string path = bin + "/locale";
        std::ofstream(path) << "#!/bin/sh\nprintf '" << octal << "\\n'\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    void setEnv(const std::string& name, const std::string& value) {
        for (std::string& e : env)
            if (e.rfind(name + "=", 0) == 0) {
                e = name + "=" + value;
                return;
            }
        env.push_back(name + "=" + value);
    }
    std::string data() const { return xdg + "/tessaline"; }
    std::string shipped = kShipped;

    // Starts the script; returns its pid. Output goes to files named by `tag`.
    // gate: a pipe whose closing releases the script (both ends -1: start at once).
    pid_t start(const std::string& tag, const int gate[2] = nullptr) const {
        const std::string out = dir.file(tag + ".out"), err = dir.file(tag + ".err");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);  // a kill reaches the script's children too
            if (gate) {       // all children leave together when the parent closes the pipe
                ::close(gate[1]);
                char c;
                while (::read(gate[0], &c, 1) > 0) {
                }
                ::close(gate[0]);
            }
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
                ::_exit(127);
            if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
            std::vector<char*> envp;
            for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            const char* argv[] = {"sh", kScript.c_str(), shipped.c_str(), nullptr};
            ::execve("/bin/sh", const_cast<char**>(argv), envp.data());
            ::_exit(127);
        }
        return pid;
    }
    Result wait(pid_t pid, const std::string& tag) const {
        int st = 0;
        Result r;
        if (::waitpid(pid, &st, 0) == pid)
            r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        r.out = ReadFile(dir.file(tag + ".out"));
        r.err = ReadFile(dir.file(tag + ".err"));
        return r;
    }
    Result run(const std::string& tag = "run") const { return wait(start(tag), tag); }
};

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The folder holds the shipped files, each whole, with '.' written as `sep` in the decimal
// fields (checked on the element table's weights and the abundances) and nothing else changed.
void ExpectShippedSet(const fs::path& folder, char sep) {
    EXPECT_EQ(Names(folder), Names(kShipped));
    for (const std::string& name : Names(kShipped)) {
        std::string want = ReadFile(fs::path(kShipped) / name);
        const std::string got = ReadFile(folder / name);
        if (sep != '.' && (name == "elems.txt" || name == "abundances.txt")) {
            EXPECT_NE(got, want) << name;
            EXPECT_EQ(got.size(), want.size()) << name;
            for (size_t i = 0; i < want.size() && i < got.size(); ++i)
                if (want[i] != got[i]) {
                    EXPECT_TRUE(want[i] == '.' && got[i] == sep) << name << " @" << i;
                }
        } else {
            EXPECT_EQ(got, want) << name;
        }
    }
}

TEST(DataFolder, PlaceAndSeparator) {
    struct Case {
        const char* name;
        const char* xdg;  // nullptr: unset
        std::string decimalPoint;
        bool inHome;  // ~/.local/share/tessaline instead of $XDG_DATA_HOME/tessaline
        char sep;     // in the files
    };
    const std::vector<Case> cases = {
        {"absolute XDG_DATA_HOME", "", ".", false, '.'},
        {"unset XDG_DATA_HOME", nullptr, ".", true, '.'},
        {"empty XDG_DATA_HOME", "=", ".", true, '.'},
        {"relative XDG_DATA_HOME is ignored", "rel/data", ".", true, '.'},
        {"comma locale", "", ",", false, ','},
        {"two-byte separator U+066B falls back to '.'", "", "\xd9\xab", false, '.'},
        {"no separator at all gives '.'", "", "", false, '.'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(c.decimalPoint);
        if (!c.xdg) {
            std::erase_if(s.env,
                          [](const std::string& e) { return e.rfind("XDG_DATA_HOME=", 0) == 0; });
        } else if (std::string(c.xdg) == "=") {
            s.setEnv("XDG_DATA_HOME", "");
        } else if (*c.xdg) {
            s.setEnv("XDG_DATA_HOME", c.xdg);
        }
        const Result r = s.run();
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string folder = c.inHome ? s.home + "/.local/share/tessaline" : s.data();
        EXPECT_EQ(r.out, folder + "\n");
        ExpectShippedSet(folder, c.sep);
        EXPECT_FALSE(fs::exists(s.dir.file("rel"))) << "nothing inside the working directory";
        // Beside the folder: nothing left over.
        EXPECT_EQ(Names(fs::path(folder).parent_path()), std::vector<std::string>{"tessaline"});

        // The second start uses the folder as it is, changes included.
        std::ofstream(folder + "/ligands.txt", std::ios::app) << "0\tmine\r\n";
        const std::string before = ReadFile(folder + "/ligands.txt");
        const Result again = s.run("again");
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, folder + "\n");
        EXPECT_EQ(again.err, "");
        EXPECT_EQ(ReadFile(folder + "/ligands.txt"), before);
    }
}

// Starts released at the same moment: one folder, never a copy nested inside it, no leftovers,
// and every start prints the same folder.
TEST(DataFolder, StartsAtTheSameMomentShareOneFolder) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        Scene s;
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> pids;
        for (int i = 0; i < 4; ++i) pids.push_back(s.start("p" + std::to_string(i), gate));
        ::close(gate[0]);
        ::close(gate[1]);
        for (int i = 0; i < 4; ++i) {
            const Result r = s.wait(pids[i], "p" + std::to_string(i));
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, s.data() + "\n");
        }
        ExpectShippedSet(s.data(), '.');
        EXPECT_EQ(Names(s.xdg), std::vector<std::string>{"tessaline"});
    }
}

// SIGKILL at a random moment: the data folder is either not there or whole, and the next start
// gives a whole one.
TEST(DataFolder, KilledStartLeavesNoHalfFolder) {
    std::mt19937 rng(20261216);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Scene s;
        const pid_t pid = s.start("killed");
        ::usleep(std::uniform_int_distribution<int>(0, 40000)(rng));
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        s.wait(pid, "killed");
        if (fs::exists(s.data())) ExpectShippedSet(s.data(), '.');
        const Result r = s.run();
        ASSERT_EQ(r.status, 0) << r.err;
        ExpectShippedSet(s.data(), '.');
    }
}

// A folder that lacks shipped files gets them back; what is there stays.
TEST(DataFolder, MissingShippedFilesAreRestoredAndNothingElseIsTouched) {
    struct Case {
        const char* name;
        std::vector<std::string> remove;
        bool ownFile;
    };
    const std::vector<Case> cases = {
        {"empty folder", Names(kShipped), false},
        {"only Kestra.ini gone, a group of the user's", {"Kestra.ini"}, true},
        {"half-copied", {"Kestra.ini", "solvents.txt", "abundances.txt"}, false},
        // What a start killed right after linking Kestra.ini first used to leave.
        {"only Kestra.ini left",
         [] {
             std::vector<std::string> all = Names(kShipped);
             std::erase(all, "Kestra.ini");
             return all;
         }(),
         false},
        {"the element table gone, Kestra.ini there", {"elems.txt"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(",");
        ASSERT_EQ(s.run("first").status, 0);
        for (const std::string& name : c.remove) fs::remove(s.data() + "/" + name);
        if (fs::exists(s.data() + "/ligands.txt"))
            std::ofstream(s.data() + "/ligands.txt", std::ios::app) << "edited\r\n";
        if (c.ownFile) std::ofstream(s.data() + "/mygroup.txt") << "mine\r\n";
        std::vector<std::pair<std::string, std::string>> kept;
        for (const std::string& name : Names(s.data()))
            kept.emplace_back(name, ReadFile(s.data() + "/" + name));

        const Result r = s.run();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, s.data() + "\n");
        EXPECT_NE(r.err.find("was incomplete; restored the shipped files it lacked: "),
                  std::string::npos)
            << r.err;
        const bool configRestored =
            std::find(c.remove.begin(), c.remove.end(), "Kestra.ini") != c.remove.end();
        EXPECT_EQ(r.err.find("mygroup.txt") != std::string::npos, c.ownFile && configRestored)
            << r.err;
        for (const auto& [name, bytes] : kept)
            EXPECT_EQ(ReadFile(s.data() + "/" + name), bytes) << name;
        for (const std::string& name : c.remove) {
            const std::string shipped = ReadFile(fs::path(kShipped) / name);
            const std::string restored = ReadFile(s.data() + "/" + name);
            if (name == "elems.txt" || name == "abundances.txt")
                EXPECT_EQ(restored.size(), shipped.size()) << name;  // localized, with ','
            else
                EXPECT_EQ(restored, shipped) << name;
        }
        EXPECT_EQ(Names(s.xdg), std::vector<std::string>{"tessaline"});
    }
}

TEST(DataFolder, SomethingElseInThePlaceIsReportedAndLeftAlone) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    };
    const std::vector<Case> cases = {
        {"plain file", [](const std::string& p) { std::ofstream(p) << "notes\n"; }},
        {"dangling link", [](const std::string& p) { fs::create_symlink("nowhere", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        fs::create_directories(s.xdg);
        c.make(s.data());
        const Result r = s.run();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("is not a folder. Move it away"), std::string::npos) << r.err;
        EXPECT_EQ(Names(s.xdg), std::vector<std::string>{"tessaline"});
    }
}

// SIGKILL at a random moment while an emptied folder is being restored: the next start always
// completes it, whatever the killed one had put there.
TEST(DataFolder, KilledRestoreIsCompletedByTheNextStart) {
    std::mt19937 rng(20261218);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        Scene s(",");
        ASSERT_EQ(s.run("first").status, 0);
        for (const std::string& name : Names(s.data())) fs::remove(s.data() + "/" + name);
        const pid_t pid = s.start("killed");
        ::usleep(std::uniform_int_distribution<int>(0, 30000)(rng));
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        s.wait(pid, "killed");
        const Result r = s.run();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Names(s.data()), Names(kShipped));
        for (const std::string& name : Names(kShipped))
            EXPECT_EQ(ReadFile(s.data() + "/" + name).size(),
                      ReadFile(fs::path(kShipped) / name).size())
                << name;
        if (::testing::Test::HasFailure()) break;
    }
}

// A data file that a newer Tessaline ships reaches a folder made by an older one, untouched
// files and all.
TEST(DataFolder, ANewlyShippedFileReachesAnOldFolder) {
    Scene s;
    ASSERT_EQ(s.run("first").status, 0);
    std::ofstream(s.data() + "/ligands.txt", std::ios::app) << "0\tmine\r\n";
    const std::string edited = ReadFile(s.data() + "/ligands.txt");
    TempDir newer;
    for (const std::string& name : Names(kShipped))
        fs::copy_file(fs::path(kShipped) / name, fs::path(newer.path()) / name);
    newer.write("isotope-masses.txt", "H\t1.00782503223\r\n");
    s.shipped = newer.path();
    const Result r = s.run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("restored the shipped files it lacked: isotope-masses.txt"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(s.data() + "/isotope-masses.txt"), "H\t1.00782503223\r\n");
    EXPECT_EQ(ReadFile(s.data() + "/ligands.txt"), edited);
    EXPECT_EQ(Names(s.xdg), std::vector<std::string>{"tessaline"});
}

// XDG_DATA_HOME (or a folder on the way to it) that is a file: a message that names it and says
// what to do, instead of mkdir's own words.
TEST(DataFolder, AFileWhereTheFolderMustGoIsNamed) {
    struct Case {
        const char* name;
        std::string xdgBelow;  // XDG_DATA_HOME below the scratch folder
    };
    const std::vector<Case> cases = {{"XDG_DATA_HOME is a file", "notes"},
                                     {"a file on the way to XDG_DATA_HOME", "notes/data"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.dir.write("notes", "mine\n");
        s.setEnv("XDG_DATA_HOME", s.dir.file(c.xdgBelow));
        const Result r = s.run();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("XDG_DATA_HOME is " + s.dir.file(c.xdgBelow) + ", but " +
                             s.dir.file("notes") + " is a file, not a folder"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("Point XDG_DATA_HOME at a folder"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("mkdir"), std::string::npos) << r.err;
        EXPECT_EQ(s.dir.read("notes"), "mine\n");
    }
}

}  // namespace
}  // namespace tess::testing
