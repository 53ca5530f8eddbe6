#pragma once
// Test doubles for the desktop: a platform that notes what the program asked of it and answers
// dialogs from a script, a canvas that records every drawing call, and a scratch folder.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/Canvas.h"
#include "core/Platform.h"

namespace tess::testing {

struct CanvasCall {
    enum Kind { Rectangle, MoveTo, LineTo, TextOut } kind = Rectangle;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Rectangle corners; MoveTo/LineTo/TextOut use x1, y1
    std::string text;
    Pen pen;
    Brush brush;
    Font font;
};

class RecordingCanvas : public Canvas {
  public:
    RecordingCanvas(int width = 1116, int height = 585) : width_(width), height_(height) {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void TextOut(int x, int y, const std::string& text) override;

    std::vector<CanvasCall> calls;

  private:
    int width_, height_;
};

class RecordingPlatform : public Platform {
  public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::optional<std::string> AskSaveFileName() override;
    void CopyToClipboard(const Canvas& picture) override;
    void CopyPictureAndText(const Canvas& picture, const std::string& text) override {
        clipboardText = text;
        CopyToClipboard(picture);
    }
    std::optional<std::string> ClipboardText() override { return clipboardIn; }
    void CopyText(const std::string& text) override { clipboardText = text; }
    void Repaint(int formNumber) override { repaints.push_back(formNumber); }
    void Sleep(int milliseconds) override { sleeps.push_back(milliseconds); }
    Canvas& SpectrumCanvas() override { return canvas; }
    // Notes the question and answers from askAnswers, in order; none left: closed (-1).
    int Ask(const std::string& text, const std::vector<std::string>& buttons) override {
        questions.push_back(text);
        questionButtons.push_back(buttons);
        if (askAnswers.empty()) return -1;
        const int a = askAnswers.front();
        askAnswers.pop_front();
        return a;
    }
    // Counts the progress reports and answers Cancel at call number cancelAtCall (1-based; 0:
    // never), as a user pressing Cancel at that moment would.
    bool KeepGoing(const std::string& what, double fraction) override {
        ++keepGoingCalls;
        progressWhat = what;
        progressFractions.push_back(fraction);
        return cancelAtCall == 0 || keepGoingCalls < cancelAtCall;
    }
    void ProgressDone() override { ++progressDoneCalls; }

    std::vector<std::string> messages;
    std::vector<int> repaints;
    std::vector<int> sleeps;
    // Answers for the save dialog, in order; an empty optional is a cancel. None left: cancel.
    std::deque<std::optional<std::string>> saveAnswers;
    std::vector<std::string> questions;
    std::vector<std::vector<std::string>> questionButtons;
    std::deque<int> askAnswers;
    int clipboardCopies = 0;
    std::optional<std::string> clipboardIn;  // what ClipboardText answers
    long long cancelAtCall = 0;
    long long keepGoingCalls = 0;
    std::string progressWhat;  // of the last report
    std::vector<double> progressFractions;
    int progressDoneCalls = 0;
    std::vector<CanvasCall> clipboardPicture;
    std::string clipboardText;  // the text beside the picture, if any
    RecordingCanvas canvas;
};

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> list() const;  // file names, sorted

  private:
    std::string path_;
};

}  // namespace tess::testing
