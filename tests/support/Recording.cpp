/*
 * Turns what the program draws and asks for into data a test can inspect afterwards. Drawing calls
 * pile up in order in the canvas, and copying a picture takes over the calls made so far. TempDir
 * ties a folder of fixture files to the life of one object.
 */
#include "Recording.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tess::testing {

namespace {
// Stores the pen, brush and font in force at the moment of the call, as the program may change
// them before the next one.
CanvasCall call(const Canvas& c, CanvasCall::Kind kind) {
    CanvasCall k;
    k.kind = kind;
    k.pen = c.pen;
    k.brush = c.brush;
    k.font = c.font;
    return k;
}
}  // namespace

void RecordingCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    auto k = call(*this, CanvasCall::Rectangle);
    k.x1 = x1, k.y1 = y1, k.x2 = x2, k.y2 = y2;
    calls.push_back(k);
}

void RecordingCanvas::MoveTo(int x, int y) {
    auto k = call(*this, CanvasCall::MoveTo);
    k.x1 = x, k.y1 = y;
    calls.push_back(k);
}

void RecordingCanvas::LineTo(int x, int y) {
    auto k = call(*this, CanvasCall::LineTo);
    k.x1 = x, k.y1 = y;
    calls.push_back(k);
}

void RecordingCanvas::TextOut(int x, int y, const std::string& text) {
    auto k = call(*this, CanvasCall::TextOut);
    k.x1 = x, k.y1 = y, k.text = text;
    calls.push_back(k);
}

std::optional<std::string> RecordingPlatform::AskSaveFileName() {
    if (saveAnswers.empty()) return std::nullopt;
    auto a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
}

void RecordingPlatform::CopyToClipboard(const Canvas& picture) {
    ++clipboardCopies;
    // A canvas of another type is still counted, but leaves the last recorded picture in place.
    if (auto* rec = dynamic_cast<const RecordingCanvas*>(&picture)) clipboardPicture = rec->calls;
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tessaline-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports a failed removal without throwing; an exception leaving a
    // destructor would end the whole test program.
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    // Also reached when the file couldn't be opened, for example because name holds a subfolder
    // that doesn't exist; none is created here.
    if (!out) throw std::runtime_error("cannot write fixture " + name);
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

std::vector<std::string> TempDir::list() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
        names.push_back(e.path().filename().string());
    // The file system gives entries in no set order, so sorting lets a test compare the whole
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tess::testing
