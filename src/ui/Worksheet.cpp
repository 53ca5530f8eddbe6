/*
 * Puts the worksheet commands into the File menu and answers the questions they ask, with file
 * dialogs and a message box. Each command runs inside App::runCommand and hands the workspace, the
 * document record doc_ and this object, as the source of the answers, to the worksheet functions.
 * refresh() then brings the window title and the recent list in line with doc_. The recent list is
 * also written to the settings once rememberRecent() has supplied them.
 */
#include "Worksheet.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

#include "Binding.h"
#include "Text.h"

namespace tess::ui {

namespace {

const char* const kRecentKey = "worksheets/recent";
const char* const kFilter = "Tessaline worksheets (*.tessaline);;All files (*)";

// File names are bytes in the file system's encoding.
std::string pathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }
// The reverse of pathBytes(): paths are kept as bytes in doc_ and turned into text only for Qt and
// for display.
QString pathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

// Adds the entries, starts the document and installs the question asked on closing. program_ takes
// the window title as it is now, before refresh() replaces it with the document's, so the title
// must already be the program's name.
WorksheetMenu::WorksheetMenu(App& app, QMainWindow& window, QMenu& file)
    : QObject(&window), app_(app), window_(window), program_(toBytes(window.windowTitle())) {
    setObjectName(QStringLiteral("WorksheetMenu"));
    // New entries go in before the menu's first action, which keeps them on top in the order they
    // are added. In an empty menu this is null, and Qt then appends them.
    QAction* before = file.actions().value(0, nullptr);
    auto add = [&](const QString& text, const char* name, const QKeySequence& keys, auto handler) {
        auto* a = new QAction(text, &window_);
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty()) a->setShortcut(keys);
        connect(a, &QAction::triggered, this, handler);
        file.insertAction(before, a);
        return a;
    };
    add(QStringLiteral("&Open..."), "Open", QKeySequence::Open, [this] {
        // An opened worksheet starts a new history: undo never puts the work it replaced
        // back over it.
        app_.runCommand([this] {
            if (OpenClick(app_.ws, doc_, *this)) app_.history.Forget();
        });
    });
    recentMenu_ = new QMenu(QStringLiteral("Open &Recent"), &window_);
    recentMenu_->setObjectName(QStringLiteral("OpenRecent"));
    file.insertMenu(before, recentMenu_);
    add(QStringLiteral("&Save"), "Save", QKeySequence::Save,
        [this] { app_.runCommand([this] { SaveClick(app_.ws, doc_, *this); }); });
    saveAs_ =
        add(QStringLiteral("Save &As..."), "SaveAs", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
            [this] { app_.runCommand([this] { SaveAsClick(app_.ws, doc_, *this); }); });
    if (before)
        file.insertSeparator(before);
    else
        file.addSeparator();

    StartDocument(app_.ws, doc_);
    recentChanged();
    // Exit, Ctrl+Q and closing the main window ask first while the worksheet has unsaved changes.
    app_.canClose = [this] {
        // Stays false if the command throws before an answer, so the window remains open and the
        // work is kept.
        bool mayClose = false;
        app_.runCommand([&] { mayClose = MayReplaceWorksheet(app_.ws, doc_, *this); });
        return mayClose;
    };
}

// Rebuilds the recent menu only when the list differs from the one shown, since recentChanged()
// also writes the settings.
void WorksheetMenu::refresh() {
    if (doc_.recent != shownRecent_) recentChanged();
    const QString title = toQt(DocumentTitle(doc_, HasUnsavedChanges(app_.ws, doc_), program_));
    if (window_.windowTitle() != title) window_.setWindowTitle(title);
}

// Merges the stored list with the one of this session and writes the result back through
// recentChanged(). The settings object is not owned and must outlive its use here; with null the
// list lives in memory only.
void WorksheetMenu::rememberRecent(QSettings* settings) {
    settings_ = settings;
    if (!settings_) return;
    std::vector<std::string> stored;
    for (const QString& p : settings_->value(QString::fromLatin1(kRecentKey)).toStringList())
        if (!p.isEmpty() && static_cast<int>(stored.size()) < kMaxRecentWorksheets)
            stored.push_back(pathBytes(p));
    // Worksheets opened before the settings came (the command line's) stay on top.
    for (auto it = doc_.recent.rbegin(); it != doc_.recent.rend(); ++it)
        RememberRecent(stored, *it);
    // The loop above runs from the back: with X and Y already in the list, Y goes in first and X
    // last, so X ends up on top.
    doc_.recent = stored;
    recentChanged();
}

void WorksheetMenu::openAtStart(const std::string& path) {
    app_.runCommand([this, path] {
        // The history is dropped only when the worksheet was really opened; otherwise the user can
        // still undo the work that stayed.
        if (OpenWorksheetPath(app_.ws, doc_, *this, path)) app_.history.Forget();
    });
}

void WorksheetMenu::openRecent(const std::string& path) {
    // The command has its own copy of the path, because recentChanged() clears the menu and so
    // deletes the action whose handler holds the string passed in.
    app_.runCommand([this, path] {
        if (OpenWorksheetPath(app_.ws, doc_, *this, path)) app_.history.Forget();
    });
}

void WorksheetMenu::recentChanged() {
    // Noted first, so that the next refresh() finds both lists equal and does not rebuild the menu
    // again.
    shownRecent_ = doc_.recent;
    recentMenu_->clear();
    int n = 0;
    for (const std::string& path : doc_.recent) {
        // The key digit is the count modulo 10: entries 1 to 9 get their own number and the tenth
        // gets 0. Name and folder are filled in by one arg() call, so a "%3" within a file name is
        // not replaced.
        const QFileInfo info(pathText(path));
        const QString text =
            QStringLiteral("&%1 %2   (%3)").arg(++n % 10).arg(info.fileName(), info.absolutePath());
        QAction* a = recentMenu_->addAction(text);
        connect(a, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    recentMenu_->setEnabled(!doc_.recent.empty());
    if (settings_) {
        QStringList list;
        for (const std::string& p : doc_.recent) list << pathText(p);
        settings_->setValue(QString::fromLatin1(kRecentKey), list);
    }
}

// Dialogs start in the folder of the current worksheet, then the documents folder if it exists,
// then the home folder.
QString WorksheetMenu::startFolder() const {
    if (!doc_.path.empty()) return QFileInfo(pathText(doc_.path)).absolutePath();
    // The user's documents, never the data folder the program runs in.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QDir(docs).exists()) return docs;
    return QDir::homePath();
}

// A set hook answers in place of the dialog. No value means the user cancelled.
std::optional<std::string> WorksheetMenu::AskOpenName() {
    if (openNameHook) return openNameHook();
    const QString name = QFileDialog::getOpenFileName(&window_, QStringLiteral("Open Worksheet"),
                                                      startFolder(), QString::fromLatin1(kFilter));
    if (name.isEmpty()) return std::nullopt;
    return pathBytes(name);
}

std::optional<std::string> WorksheetMenu::AskSaveName(const std::string& current) {
    if (saveNameHook) return saveNameHook(current);
    QFileDialog dialog(&window_, QStringLiteral("Save Worksheet As"), startFolder(),
                       QString::fromLatin1(kFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added when the typed name has no suffix: "sample" becomes "sample.tessaline".
    dialog.setDefaultSuffix(QStringLiteral("tessaline"));
    dialog.selectFile(current.empty() ? QStringLiteral("Untitled.tessaline")
                                      : QFileInfo(pathText(current)).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return pathBytes(dialog.selectedFiles().front());
}

WorksheetDialogs::Keep WorksheetMenu::AskKeepChanges(const std::string& name) {
    if (keepChangesHook) return keepChangesHook(name);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tessaline"),
                    QStringLiteral("The worksheet %1 has unsaved changes.").arg(toQt(name)),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, &window_);
    box.setInformativeText(QStringLiteral("Save them before going on?"));
    box.setDefaultButton(QMessageBox::Save);
    // Alt+S, Alt+D and Alt+C answer from the keyboard (Enter saves, Esc cancels).
    box.button(QMessageBox::Save)->setText(QStringLiteral("&Save"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("&Discard"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("&Cancel"));
    switch (box.exec()) {
        case QMessageBox::Save:
            return Keep::Save;
        case QMessageBox::Discard:
            return Keep::Discard;
        // Esc and closing the box end here too, so only a plain Discard gives up the changes.
        default:
            return Keep::Cancel;
    }
}

// Finds the menu by the object name its constructor sets, as a child of the main window; null when
// there is no main window or no menu has been made for it.
WorksheetMenu* worksheetMenu(App& app) {
    QWidget* main = app.mainWindow();
    return main ? main->findChild<WorksheetMenu*>(QStringLiteral("WorksheetMenu")) : nullptr;
}

}  // namespace tess::ui
