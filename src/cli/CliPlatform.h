#pragma once
// The desktop's services for a program without a desktop: messages go to standard error, dialogs
// answer "cancel", the spectrum is laid out on a canvas that paints nothing.
#include <ostream>
#include <string>
#include <vector>

#include "core/Canvas.h"
#include "core/Platform.h"

namespace tess::cli {

class CliPlatform : public Platform {
  public:
    explicit CliPlatform(std::ostream& err) : err_(err) {}
    // A message box would wait for OK; here it is noted, and the command line reports it on
    // standard error as the failure of the formula at hand.
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::optional<std::string> AskSaveFileName() override { return std::nullopt; }
    void CopyToClipboard(const Canvas&) override {}
    void Repaint(int) override {}
    void Sleep(int) override {}
    Canvas& SpectrumCanvas() override { return canvas_; }

    std::vector<std::string> messages;

  private:
    std::ostream& err_;
    NullCanvas canvas_;
};

}  // namespace tess::cli
