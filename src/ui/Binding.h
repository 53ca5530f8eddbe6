#pragma once
// The thin Qt binding: App owns the workspace, the Qt platform and one unit per window. Every user
// command goes through App::runCommand, which runs the handler, shows a PlatformError in a message
// box, and then refreshes every window from the models. No handler talks to a widget.
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/Workspace.h"
#include "core/Controls.h"

namespace tess::ui {

// Layout values are given at 120 pixels per inch; Qt lays out in logical pixels of 96 per inch and
// scales those to the screen itself.
inline int L(int layoutValue) { return (layoutValue * 96 + (layoutValue >= 0 ? 60 : -60)) / 120; }

class App;
class QtCanvas;

// One window of the program.
class Unit {
public:
    virtual ~Unit() = default;
    virtual QWidget* window() = 0;
    // Copies the model's state into the widgets (texts, grids, spin edits, check boxes).
    // Visibility and position of the window itself are handled by App.
    virtual void refresh() = 0;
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
    std::optional<std::string> AskSaveFileName() override;
    void CopyToClipboard(const Canvas& picture) override;
    void Repaint(int formNumber) override;
    void Sleep(int milliseconds) override;
    Canvas& SpectrumCanvas() override;
    QtCanvas& spectrumCanvas() { return *canvas_; }

    // Binding tests answer the modal dialogs themselves instead of waiting for a user.
    std::function<void(const std::string&)> messageHook;
    std::function<std::optional<std::string>()> saveNameHook;
    // ... and note the program's pauses instead of waiting them out.
    std::function<void(int milliseconds)> sleepHook;

private:
    App& app_;
    std::unique_ptr<QtCanvas> canvas_;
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

    // Runs one user command. Never lets an exception escape into Qt.
    void runCommand(const std::function<void()>& handler);
    // Makes every window show its model: visibility, position, texts, grids, spin edits.
    void refreshAll();
    void refreshWindow(int n);

    Unit& unit(int n) { return *units_[n]; }
    QWidget* window(int n) { return units_[n] ? units_[n]->window() : nullptr; }
    // The main window; secondary windows are its children so they stay in front of it.
    QWidget* mainWindow() { return window(1); }

    // For the event filter: a window was closed or moved by the user.
    void userClosed(int n);
    void userMoved(int n);

private:
    void syncWindow(int n);

    std::array<std::unique_ptr<Unit>, 13> units_;
    std::array<unsigned, 13> placed_{};
    std::array<unsigned, 13> shown_{};
    int depth_ = 0;
    std::unique_ptr<QObject> filter_;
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

private:
    EditBox& model_;
};

class SpinEditView : public QSpinBox {
    Q_OBJECT
public:
    SpinEditView(App& app, SpinEdit& model, QWidget* parent, int left, int top, int width, int height = 26);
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
