#pragma once
// The thin Qt binding: App owns the workspace, the Qt platform and one unit per window. Every user
// command goes through App::runCommand, which runs the handler, shows a PlatformError in a message
// box, and then refreshes every window from the models. No handler talks to a widget.
#include <QCheckBox>
#include <QLineEdit>
#include <QRect>
#include <QSpinBox>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Undo.h"
#include "app/Workspace.h"
#include "core/Controls.h"

class QSettings;

namespace tess::ui {

// Layout values are given at 120 pixels per inch; Qt lays out in logical pixels of 96 per inch and
// scales those to the screen itself.
inline int L(int layoutValue) { return (layoutValue * 96 + (layoutValue >= 0 ? 60 : -60)) / 120; }

class App;
class QtCanvas;

// What the user clicked last (a table cell, a button), in screen coordinates. The small dialogs
// that the program places at the mouse open beside it, so that they never cover the cell they
// edit.
void noteClicked(const QRect& globalRect);

// One window of the program.
class Unit {
  public:
    virtual ~Unit() = default;
    virtual QWidget* window() = 0;
    // Copies the model's state into the widgets (texts, grids, spin edits, check boxes).
    // Visibility and position of the window itself are handled by App.
    virtual void refresh() = 0;
    // Around each user command (the outermost one when commands nest), before the refresh.
    virtual void beforeCommand() {}
    virtual void afterCommand() {}
};

// Each window's unit file defines its factory; App creates them in the window order.
std::unique_ptr<Unit> makeUnit1(App& app);
std::unique_ptr<Unit> makeUnit2(App& app);
std::unique_ptr<Unit> makeUnit3(App& app);
std::unique_ptr<Unit> makeUnit4(App& app);
std::unique_ptr<Unit> makeUnit5(App& app);
std::unique_ptr<Unit> makeUnit6(App& app);
std::unique_ptr<Unit> makeUnit7(App& app);
std::unique_ptr<Unit> makeUnit8(App& app);
std::unique_ptr<Unit> makeUnit9(App& app);
std::unique_ptr<Unit> makeUnit10(App& app);
std::unique_ptr<Unit> makeUnit11(App& app);
std::unique_ptr<Unit> makeUnit12(App& app);

class QtPlatform : public Platform {
  public:
    explicit QtPlatform(App& app);
    ~QtPlatform() override;
    void ShowMessage(const std::string& text) override;
    // Opens in the folder last saved to, else the documents folder, never the data folder.
    std::optional<std::string> AskSaveFileName() override;
    // A question with one button per answer; Esc answers the last one (the way out: Cancel).
    int Ask(const std::string& text, const std::vector<std::string>& buttons) override;
    void CopyToClipboard(const Canvas& picture) override;
    // Defined with the export commands (ExportDialogs.cpp).
    void CopyPictureAndText(const Canvas& picture, const std::string& text) override;
    // Defined with the measured-peaks panel (MeasuredPanel.cpp).
    std::optional<std::string> ClipboardText() override;
    void CopyText(const std::string& text) override;
    void Repaint(int formNumber) override;
    void Sleep(int milliseconds) override;
    Canvas& SpectrumCanvas() override;
    QtCanvas& spectrumCanvas();
    // A modal progress dialog with Cancel once a command has run for progressDelayMs; until it
    // ends, the user can press Cancel and nothing else (no other command may start in the middle
    // of this one).
    bool KeepGoing(const std::string& what, double fraction) override;
    void ProgressDone() override;
    // True while a long command lets the event loop run for its progress dialog.
    bool busy() const { return inProgressEvents_; }
    // About a second in the program; binding tests set 0 to press Cancel without waiting. Events
    // are let through at most every progressIntervalMs, so that reporting costs the command little.
    int progressDelayMs = 1000;
    int progressIntervalMs = 50;

    // Binding tests answer the modal dialogs themselves instead of waiting for a user.
    std::function<void(const std::string&)> messageHook;
    std::function<std::optional<std::string>()> saveNameHook;
    std::function<int(const std::string& text, const std::vector<std::string>& buttons)> askHook;
    // Questions asked so far and the last answer, for a window that says what a command did
    // after the user decided (SaveToFile after "Overwrite").
    int questionsAsked = 0;
    int lastAnswer = -1;
    // The folder of the last file saved through the dialog, in this run.
    std::string lastSaveFolder;
    // ... and note the program's pauses instead of waiting them out.
    std::function<void(int milliseconds)> sleepHook;

  private:
    App& app_;
    std::unique_ptr<QtCanvas> canvas_;
    struct ProgressState;
    std::unique_ptr<ProgressState> progress_;
    bool inProgressEvents_ = false;
};

class App {
  public:
    // startDir: the working directory of the data files.
    explicit App(std::string startDir);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    QtPlatform platform;
    Workspace ws;

    // Runs one user command. Never lets an exception escape into Qt. `name`, when given, names
    // the command in the Edit menu ("Undo Optimize"); without it the name comes from what the
    // command changed.
    void runCommand(const std::function<void()>& handler);
    void runCommand(const std::string& name, const std::function<void()>& handler);

    // Edit > Undo and Redo: the last command taken back, or done again, as a command of its own.
    UndoHistory history;
    void undo();
    void redo();
    // What the last command wants the main window's status line to say (the undo just done, a
    // group file saved); shown once, then cleared.
    std::string statusMessage;

    // Asked first by File > Exit, Ctrl+Q and closing the main window; false keeps the program
    // running (a worksheet with unsaved changes asks Save, Discard or Cancel here).
    std::function<bool()> canClose;
    // Ends the program at once, whatever windows are open, unless canClose says no.
    void quit();
    bool quitting() const { return quitting_; }

    // Remembers the windows' places and sizes between runs in these settings; without them (the
    // tests) every run starts from the default places.
    void rememberWindows(QSettings* settings);
    // Makes every window show its model: visibility, position, texts, grids, spin edits.
    void refreshAll();
    void refreshWindow(int n);

    // A window is made when it is first needed: when the model shows or places it, when it is
    // asked for here, or at the first command (so that every command meets every window). The
    // main window is made at once; the others after its first painting (afterFirstPaint), one
    // per turn of the event loop, so that the program paints first.
    Unit& unit(int n) { return *build(n); }
    QWidget* window(int n) { return n >= 1 && n <= 12 ? build(n)->window() : nullptr; }
    // Once the main window has painted: `first`, then the windows not made yet.
    void afterFirstPaint(std::function<void()> first);
    // The main window; secondary windows are its children so they stay in front of it.
    QWidget* mainWindow() { return window(1); }

    // For the event filter: a window was closed or moved by the user.
    void userClosed(int n);
    void userMoved(int n);

  private:
    Unit* build(int n);
    void buildAll();
    // What the model says about window n that its widgets have not followed yet.
    bool modelTouched(int n);
    void syncWindow(int n);
    void placeFirstTime(int n, QWidget* w);
    void fitFirstTime(QWidget* w);
    void placeAtClick(QWidget* w, int left, int top);
    void saveWindows();

    std::array<std::unique_ptr<Unit>, 13> units_;
    std::array<unsigned, 13> placed_{};
    std::array<unsigned, 13> shown_{};
    bool quitting_ = false;
    int running_ = 0;  // commands in progress; a message box may start another
    std::array<bool, 13> everShown_{};
    QSettings* settings_ = nullptr;
};

// Small views bound to the control models.

class EditView : public QLineEdit {
    Q_OBJECT
  public:
    EditView(EditBox& model, QWidget* parent, int left, int top, int width, int height = 24);
    void refresh();
  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    EditBox& model_;
};

class SpinEditView : public QSpinBox {
    Q_OBJECT
  public:
    SpinEditView(App& app, SpinEdit& model, QWidget* parent, int left, int top, int width,
                 int height = 26);
    void refresh();
    void stepBy(int steps) override;

  private:
    App& app_;
    SpinEdit& model_;
};

class CheckView : public QCheckBox {
    Q_OBJECT
  public:
    CheckView(CheckBox& model, const QString& caption, QWidget* parent, int left, int top);
    void refresh();

  private:
    CheckBox& model_;
};

// Places a widget at a layout position and size.
void place(QWidget* w, int left, int top, int width, int height);

}  // namespace tess::ui
