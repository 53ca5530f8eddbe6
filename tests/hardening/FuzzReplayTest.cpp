// Replays every input kept from fuzzing (tests/fixtures/fuzz/<target>/): each once made a reader
// crash, hang or misbehave, or is a seed that covers a format's corners. A reader may refuse an
// input with its error; it must never crash, and the sanitizers of ./test watch for the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "FuzzHarness.h"

namespace {

struct Target {
    const char* folder;
    std::function<void(const std::string&)> run;
};

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FuzzReplay, EveryKeptInputRunsToTheEnd) {
    const Target targets[] = {
        {"initialize", tess::fuzz::RunInitialize}, {"groupfile", tess::fuzz::RunGroupFile},
        {"abundance", tess::fuzz::RunAbundance},   {"numbers", tess::fuzz::RunNumbers},
        {"worksheet", tess::fuzz::RunWorksheet},   {"formula", tess::fuzz::RunFormula}};
    const std::filesystem::path root = std::filesystem::path(TESSALINE_FIXTURES_DIR) / "fuzz";
    for (const Target& t : targets) {
        const auto dir = root / t.folder;
        ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
        bool any = false;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            SCOPED_TRACE(e.path().string());
            EXPECT_NO_THROW(t.run(readAll(e.path())));
            any = true;
        }
        EXPECT_TRUE(any) << "no inputs kept for " << t.folder;
    }
}

}  // namespace
