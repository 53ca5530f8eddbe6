#pragma once
// What only the desktop can do. The program implements it with Qt; tests with a recorder that
// notes messages in order and answers dialogs from a script.
#include <optional>
#include <string>
#include <vector>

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
    // The picture and, in the same clipboard entry, the data it shows as tab-separated text: an
    // image program pastes the picture, a spreadsheet the columns.
    virtual void CopyPictureAndText(const Canvas& picture, const std::string& text) {
        (void)text;
        CopyToClipboard(picture);
    }
    // The text on the clipboard, or nothing when it holds no text.
    virtual std::optional<std::string> ClipboardText() { return std::nullopt; }
    // Puts plain text on the clipboard.
    virtual void CopyText(const std::string& text) { (void)text; }
    // Repaints window FormN (1..12) from the models now, in the middle of a command.
    virtual void Repaint(int formNumber) = 0;
    virtual void Sleep(int milliseconds) = 0;
    // The isotope window's image, the surface the spectrum is drawn on.
    virtual Canvas& SpectrumCanvas() = 0;

    // Long commands call this now and then with how far they are (0..1) and what they are doing.
    // It returns false once the user has asked to stop; the command then throws Cancelled, which
    // leaves the state of a command that failed at that point. The desktop shows a progress
    // dialog with Cancel when a command runs longer than about a second.
    virtual bool KeepGoing(const std::string& what, double fraction) {
        (void)what;
        (void)fraction;
        return true;
    }
    // Called when a command that reported progress ends, however it ends.
    virtual void ProgressDone() {}

    // A question with the given buttons; returns the index of the chosen button, or -1 when the
    // dialog is closed without a choice (Esc). The first line of `text` is the headline.
    virtual int Ask(const std::string& text, const std::vector<std::string>& buttons) {
        (void)text;
        (void)buttons;
        return -1;
    }
};

}  // namespace tess
