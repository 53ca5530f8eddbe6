#pragma once
// What only the desktop can do. The program implements it with Qt; tests with a recorder that
// notes messages in order and answers dialogs from a script.
#include <optional>
#include <string>

namespace tess {

class Canvas;

class Platform {
public:
    virtual ~Platform() = default;
    // A modal message box with an OK button; returns when the user has closed it.
    virtual void ShowMessage(const std::string& text) = 0;
    // The file-save dialog: the chosen file name, or nothing when the user cancels.
    virtual std::optional<std::string> AskSaveFileName() = 0;
    // Puts the picture on the clipboard as a bitmap.
    virtual void CopyToClipboard(const Canvas& picture) = 0;
    // Repaints window FormN (1..12) from the models now, in the middle of a command.
    virtual void Repaint(int formNumber) = 0;
    virtual void Sleep(int milliseconds) = 0;
    // The isotope window's image, the surface the spectrum is drawn on.
    virtual Canvas& SpectrumCanvas() = 0;
};

}  // namespace tess
