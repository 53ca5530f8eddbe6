// tessaline-cli: the composition, isotope pattern and fit of typed formulas, without a display.
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "core/TextFile.h"

int main(int argc, char** argv) {
    // Only the C library's own texts follow the user's locale; the data folder's decimal
    // separator is read from its element table, and the output always writes a full stop.
    // A data file write past the file-size limit fails with its error instead of killing the run.
    tess::IgnoreFileSizeSignal();
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tess::cli::Run(args, std::cin, std::cout, std::cerr, tess::cli::ProcessEnvironment());
}
