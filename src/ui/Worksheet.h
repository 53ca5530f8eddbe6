#pragma once
// The main window's worksheet commands: File > Open (Ctrl+O), Open Recent, Save (Ctrl+S) and
// Save As (Ctrl+Shift+S), the worksheet's name and unsaved-changes mark in the title, and the
// Save / Discard / Cancel question before the work is replaced or the program ends. The commands
// themselves are headless (worksheet/Document.h); this binds them to menus and dialogs.
#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "worksheet/Document.h"

class QAction;
class QMainWindow;
class QMenu;
class QSettings;

namespace tess::ui {

class App;

class WorksheetMenu : public QObject, public WorksheetDialogs {
    Q_OBJECT
  public:
    // Adds the worksheet commands to the start of `file` and takes the window's title as the
    // program's name.
    WorksheetMenu(App& app, QMainWindow& window, QMenu& file);

    // The title and its mark from the state as it is now.
    void refresh();
    // Keeps the Open Recent list in these settings; without them (the tests) it lives for one run.
    void rememberRecent(QSettings* settings);
    // Opens a worksheet named on the command line; a failure is shown like any command's.
    void openAtStart(const std::string& path);

    const WorksheetDocument& document() const { return doc_; }

    std::optional<std::string> AskOpenName() override;
    std::optional<std::string> AskSaveName(const std::string& current) override;
    Keep AskKeepChanges(const std::string& name) override;

    // Binding tests answer the dialogs themselves instead of waiting for a user.
    std::function<std::optional<std::string>()> openNameHook;
    std::function<std::optional<std::string>(const std::string& current)> saveNameHook;
    std::function<Keep(const std::string& name)> keepChangesHook;

  private:
    void openRecent(const std::string& path);
    void recentChanged();
    QString startFolder() const;

    App& app_;
    QMainWindow& window_;
    QMenu* recentMenu_;
    QAction* saveAs_;
    QSettings* settings_ = nullptr;
    WorksheetDocument doc_;
    std::string program_;
    std::vector<std::string> shownRecent_;
};

// The main window's worksheet commands.
WorksheetMenu* worksheetMenu(App& app);

}  // namespace tess::ui
