// The command line run in process on a copy of the shipped data set, for the command-line tests.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Recording.h"
#include "cli/Cli.h"

namespace tess::testing {

// A scratch copy of datafiles/, so that a test may damage a file without touching the checkout.
struct ShippedDataCopy {
    TempDir dir;
    ShippedDataCopy() {
        for (const auto& e : std::filesystem::directory_iterator(TESSALINE_DATAFILES_DIR))
            std::filesystem::copy_file(e.path(),
                                       std::filesystem::path(dir.path()) / e.path().filename());
    }
    const std::string& path() const { return dir.path(); }
};

struct CliResult {
    int status;
    std::string out, err;
};

// No home folder, so that a run never finds the user's own data folder.
inline CliResult RunCli(std::vector<std::string> args, const std::string& input = "",
                        const cli::Environment& env = {"", "/nonexistent-home", ""}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = cli::Run(args, in, out, err, env);
    return {status, out.str(), err.str()};
}

}  // namespace tess::testing
