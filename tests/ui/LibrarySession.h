#pragma once
// The program started on the small data set of the library's tests (tests/fixtures/fragments) in
// a scratch folder, for the binding tests: messages are noted instead of waiting for a user, and
// the library's pauses are not waited out.
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Binding.h"
#include "Recording.h"

namespace tess::testing {

inline std::string FragmentFixture(const std::string& name) {
    std::ifstream in(std::string(TESSALINE_FIXTURES_DIR) + "/fragments/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct LibrarySession {
    TempDir dir;
    ui::App app;
    std::vector<std::string> messages;

    // `change`, when given, alters the data set before the program starts.
    explicit LibrarySession(const std::function<void(const TempDir&)>& change = {})
        : app(Prepared(dir, change)) {
        app.platform.messageHook = [this](const std::string& m) { messages.push_back(m); };
        app.platform.sleepHook = [](int) {};
    }

  private:
    static std::string Prepared(const TempDir& dir,
                                const std::function<void(const TempDir&)>& change) {
        for (const char* name : {"Kestra.ini", "elems.txt", "solvents.txt", "ligands.txt"})
            dir.write(name, FragmentFixture(name));
        if (change) change(dir);
        return dir.path();
    }
};

}  // namespace tess::testing
