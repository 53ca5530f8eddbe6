// tessaline-cli: the composition, isotope pattern and fit of typed formulas, without a display.
#include <unistd.h>

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Input.h"
#include "cli/Output.h"
#include "core/TextFile.h"

int main(int argc, char** argv) {
    // Standard input read in pieces, with the reason of a failing read kept; made before anything
    // is opened, so that a closed standard input keeps its number.
    tess::cli::InputFile input(STDIN_FILENO);
    std::istream in(&input);
    // Only the C library's own texts follow the user's locale; the data folder's decimal
    // separator is read from its element table, and the output always writes a full stop.
    // A data file write past the file-size limit fails with its error instead of killing the run.
    tess::IgnoreFileSizeSignal();
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Every write of the results is checked, and so is the final close: a full disk or a closed
    // standard output ends the run with a message and status 1.
    tess::cli::OutputFile results(STDOUT_FILENO);
    std::ostream out(&results);
    int status = tess::cli::Run(args, in, out, std::cerr, tess::cli::ProcessEnvironment());
    const bool reported = !out;  // Run has said why already
    if (!results.Close() && !reported) {
        std::cerr << "tessaline-cli: " << results.Failure() << "; the output is incomplete\n";
        status = tess::cli::kExitBadInput;
    }
    std::cerr.flush();
    return status;
}
