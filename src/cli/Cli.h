#pragma once
// tessaline-cli: the composition, the isotope pattern, the exact masses and the fit of a formula
// from the command line, computed from typed values (src/chem) over the data set read once
// (src/data): the formula read as the main window's formula box reads it, the numbers as the
// windows show them, without a display, a window model or a current folder.
//
//   tessaline-cli composition "[Ru(bpy)3]Cl2"
//   tessaline-cli pattern "[Ru(bpy)3]Cl2" --charge 2
//   tessaline-cli fit "[Ru(bpy)3]Cl2·6H2O" --found C=48.10,H=4.88,N=11.20 --fit water
//
// Exit status 0 on success, 1 when a formula or a data file cannot be read (the message on
// standard error names the formula or file and where), 2 on bad usage.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace tess::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;
inline constexpr int kExitUsage = 2;

// Where the default data folder is looked for; the program fills it from its environment, tests
// with scratch folders.
struct Environment {
    std::string xdgDataHome;  // $XDG_DATA_HOME, or ""
    std::string home;         // $HOME, or ""
    std::string programPath;  // the program file (/proc/self/exe), for the installed data set
};
Environment ProcessEnvironment();

// The data folder when --data is not given: the per-user folder that ./run and the installed
// launcher make ($XDG_DATA_HOME/tessaline, else ~/.local/share/tessaline) if it exists, else the
// shipped data set: share/tessaline beside the installed program's bin/, else the source tree's
// datafiles/ for a program run from its build folder.
std::string DefaultDataFolder(const Environment& env);

// The decimal separator the data folder's element table writes its weights with: the shipped
// set writes '.', a per-user folder the user's own (',' in much of Europe).
char DataDecimalSeparator(const std::string& dataFolder);

// Runs one command line (args without the program name). Formulas come from the arguments, or
// one per line from `in` for "-". Output on `out`, messages on `err`; returns the exit status.
// The data folder's files are read once, at the start, by their paths.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, const Environment& env);

// The usage text printed for --help and after a usage error.
std::string UsageText();

}  // namespace tess::cli
