#include "Binding.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "QtCanvas.h"
#include "Text.h"
#include "core/Errors.h"
#include "core/SaveFolder.h"
#include "core/TextFile.h"

namespace tess::ui {

void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(L(left), L(top), L(width), L(height));
}

// ---------------------------------------------------------------------------------------------
// Platform

namespace {

// A button's caption with an access letter: the first letter that no earlier button of the
// question took ("&Overwrite", "&Reload", "&Cancel").
QString withAccessLetter(const QString& caption, QString& used) {
    if (caption.contains(QLatin1Char('&'))) return caption;
    for (int i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i].toLower();
        if (!c.isLetter() || used.contains(c)) continue;
        used += c;
        QString marked = caption;
        marked.insert(i, QLatin1Char('&'));
        return marked;
    }
    return caption;
}

}  // namespace

struct QtPlatform::ProgressState {
    bool running = false;  // a command has reported since the last ProgressDone
    bool cancelled = false;
    QElapsedTimer started;
    QElapsedTimer lastEvents;
    std::unique_ptr<QProgressDialog> dialog;
};

QtPlatform::QtPlatform(App& app) : app_(app), progress_(std::make_unique<ProgressState>()) {}
QtPlatform::~QtPlatform() = default;

bool QtPlatform::KeepGoing(const std::string& what, double fraction) {
    ProgressState& p = *progress_;
    if (!p.running) {
        p.running = true;
        p.cancelled = false;
        p.started.start();
        p.lastEvents.start();
    }
    if (p.cancelled) return false;
    if (!p.dialog) {
        if (p.started.elapsed() < progressDelayMs) return true;
        QWidget* parent = QApplication::activeWindow();
        if (!parent) parent = app_.mainWindow();
        p.dialog = std::make_unique<QProgressDialog>(parent);
        p.dialog->setWindowTitle(QStringLiteral("Tessaline"));
        // Application-modal: while the command runs, a click elsewhere must not start another
        // command that reads or writes the tables this one is in the middle of.
        p.dialog->setWindowModality(Qt::ApplicationModal);
        p.dialog->setAutoClose(false);
        p.dialog->setAutoReset(false);
        p.dialog->setMinimumDuration(0);
        p.dialog->setRange(0, 1000);
        p.dialog->setMinimumWidth(L(520));
    } else if (p.lastEvents.elapsed() < progressIntervalMs) {
        return true;
    }
    inProgressEvents_ = true;
    p.dialog->setLabelText(toQt(what));
    p.dialog->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
    if (!p.dialog->isVisible()) p.dialog->show();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    inProgressEvents_ = false;
    p.lastEvents.restart();
    if (p.dialog->wasCanceled()) p.cancelled = true;
    return !p.cancelled;
}

void QtPlatform::ProgressDone() {
    ProgressState& p = *progress_;
    if (p.dialog) {
        p.dialog->hide();
        p.dialog.reset();
    }
    p.running = false;
    p.cancelled = false;
}

void QtPlatform::ShowMessage(const std::string& text) {
    // The windows show the state as it is at this moment, as the original's did while the box is
    // up.
    app_.refreshAll();
    if (messageHook) {
        messageHook(text);
        return;
    }
    QWidget* parent = QApplication::activeWindow();
    if (!parent) parent = app_.mainWindow();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tessaline"), toQt(text), QMessageBox::Ok,
                    parent);
    box.exec();
}

std::optional<std::string> QtPlatform::AskSaveFileName() {
    if (saveNameHook) return saveNameHook();
    QWidget* parent = QApplication::activeWindow();
    const std::string folder =
        SaveDialogFolder({lastSaveFolder,
                          QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                              .toLocal8Bit()
                              .toStdString(),
                          QDir::homePath().toLocal8Bit().toStdString()},
                         app_.ws.dirinfo0);
    // The program asks about an existing file itself, so the dialog must not.
    const QString name =
        QFileDialog::getSaveFileName(parent, QString(), QString::fromLocal8Bit(folder.c_str()),
                                     QString(), nullptr, QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty()) return std::nullopt;
    const std::string chosen = name.toLocal8Bit().toStdString();
    lastSaveFolder = FolderOf(chosen);
    return chosen;
}

int QtPlatform::Ask(const std::string& text, const std::vector<std::string>& buttons) {
    app_.refreshAll();
    ++questionsAsked;
    lastAnswer = -1;
    if (askHook) return lastAnswer = askHook(text, buttons);
    QWidget* parent = QApplication::activeWindow();
    if (!parent) parent = app_.mainWindow();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tessaline"), toQt(text),
                    QMessageBox::NoButton, parent);
    std::vector<QAbstractButton*> added;
    QString used;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The last button is the way out (Cancel): Esc and closing the box mean it too.
        const auto role = i + 1 == buttons.size() && buttons.size() > 1 ? QMessageBox::RejectRole
                                                                        : QMessageBox::AcceptRole;
        added.push_back(box.addButton(withAccessLetter(toQt(buttons[i]), used), role));
    }
    if (!added.empty()) box.setEscapeButton(added.back());
    box.exec();
    const auto it = std::find(added.begin(), added.end(), box.clickedButton());
    return lastAnswer = it == added.end() ? -1 : static_cast<int>(it - added.begin());
}

void QtPlatform::CopyToClipboard(const Canvas& picture) {
    if (auto* c = dynamic_cast<const QtCanvas*>(&picture))
        QGuiApplication::clipboard()->setImage(c->picture());
}

void QtPlatform::Repaint(int formNumber) {
    app_.refreshWindow(formNumber);
    if (QWidget* w = app_.window(formNumber)) w->repaint();
}

void QtPlatform::Sleep(int milliseconds) {
    if (sleepHook) {
        sleepHook(milliseconds);
        return;
    }
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

QtCanvas& QtPlatform::spectrumCanvas() {
    // Made at its first use, after the main window has painted: its picture is a megabyte and a
    // half of fresh memory that the first painting does not need.
    if (!canvas_) canvas_ = std::make_unique<QtCanvas>(L(1116), L(585));
    return *canvas_;
}

Canvas& QtPlatform::SpectrumCanvas() { return spectrumCanvas(); }

// ---------------------------------------------------------------------------------------------
// App

namespace {

QRect& lastClicked() {
    static QRect r;
    return r;
}

// The screen area that windows may cover, on the screen of the given point.
QRect available(QPoint at) {
    QScreen* s = QGuiApplication::screenAt(at);
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The outer size of a window, frame included; before its first showing the frame is guessed
// from the main window's.
QSize outerSize(QWidget* w, QWidget* main) {
    if (w->isVisible() || w->testAttribute(Qt::WA_WState_Created)) {
        const QSize frame = w->frameGeometry().size();
        if (frame != w->size()) return frame;
    }
    QSize extra(0, 0);
    if (main && main->isVisible()) extra = main->frameGeometry().size() - main->size();
    return w->size() + extra;
}

// Moves a rectangle the least distance that puts it wholly on the screen area (its top-left
// corner wins when it is larger than the area).
QPoint onScreen(QPoint topLeft, QSize size, const QRect& area) {
    int x = std::min(topLeft.x(), area.right() + 1 - size.width());
    int y = std::min(topLeft.y(), area.bottom() + 1 - size.height());
    return QPoint(std::max(x, area.left()), std::max(y, area.top()));
}

// Presses on buttons, for the dialogs a button opens ("New Group").
class ClickNoter : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress)
            if (auto* b = qobject_cast<QAbstractButton*>(obj))
                noteClicked(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
        return QObject::eventFilter(obj, e);
    }
};

// Closing a secondary window only hides it; closing the main window ends the program.
class WindowFilter : public QObject {
  public:
    WindowFilter(App& app, int n, QObject* parent) : QObject(parent), app_(app), n_(n) {}
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::Close) {
            // While the program ends every window closes for good.
            if (app_.quitting()) return false;
            e->ignore();
            if (n_ == 1)
                app_.quit();
            else
                app_.userClosed(n_);
            return true;
        }
        if (e->type() == QEvent::Move) app_.userMoved(n_);
        return QObject::eventFilter(obj, e);
    }

  private:
    App& app_;
    int n_;
};

}  // namespace

App::App(std::string startDir) : platform(*this), ws(platform, std::move(startDir)) {
    for (int n = 1; n <= 12; ++n) {
        placed_[n] = ws.Window(n).placed;
        shown_[n] = ws.Window(n).shown;
    }
    build(1);
    qApp->installEventFilter(new ClickNoter(window(1)));
    refreshAll();
}

Unit* App::build(int n) {
    if (units_[n]) return units_[n].get();
    using Factory = std::unique_ptr<Unit> (*)(App&);
    static constexpr Factory factories[13] = {
        nullptr,   makeUnit1, makeUnit2, makeUnit3,  makeUnit4,  makeUnit5, makeUnit6,
        makeUnit7, makeUnit8, makeUnit9, makeUnit10, makeUnit11, makeUnit12};
    // The other windows are the main window's children.
    if (n != 1) build(1);
    units_[n] = factories[n](*this);
    QWidget* w = units_[n]->window();
    w->installEventFilter(new WindowFilter(*this, n, w));
    if (n > 1) {
        // Esc closes a dialog or a secondary window as its close button does.
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), w);
        QObject::connect(esc, &QShortcut::activated, w, [this, n] { userClosed(n); });
    }
    return units_[n].get();
}

void App::buildAll() {
    for (int n = 1; n <= 12; ++n) build(n);
}

namespace {

// Runs `first`, then builds the windows not made yet, one per turn of the event loop, once the main
// window has painted: the user sees the program first, and a command finds them made.
class AfterFirstPaint : public QObject {
  public:
    AfterFirstPaint(QWidget* main, std::function<void()> first, std::function<bool()> buildNext)
        : QObject(main), first_(std::move(first)), buildNext_(std::move(buildNext)) {
        main->installEventFilter(this);
    }
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::Paint && !started_) {
            started_ = true;
            QTimer::singleShot(0, this, [this] {
                if (first_) first_();
                step();
            });
        }
        return QObject::eventFilter(obj, e);
    }

  private:
    void step() {
        if (buildNext_()) QTimer::singleShot(0, this, [this] { step(); });
    }
    std::function<void()> first_;
    std::function<bool()> buildNext_;
    bool started_ = false;
};

}  // namespace

void App::afterFirstPaint(std::function<void()> first) {
    new AfterFirstPaint(mainWindow(), std::move(first), [this] {
        for (int n = 2; n <= 12; ++n)
            if (!units_[n]) {
                build(n);
                return true;
            }
        return false;
    });
}

App::~App() = default;

void App::runCommand(const std::function<void()>& handler) { runCommand(std::string(), handler); }

void App::runCommand(const std::string& name, const std::function<void()>& handler) {
    if (platform.busy()) {
        // Another command is running and only lets events through for its progress dialog.
        QApplication::beep();
        return;
    }
    const bool outermost = running_ == 0;
    if (running_++ == 0) {
        buildAll();
        for (int n = 1; n <= 12; ++n)
            if (units_[n]) units_[n]->beforeCommand();
        // Every command can be taken back: the state before it is kept until it ends.
        history.Begin(ws);
    }
    try {
        handler();
    } catch (const PlatformError& e) {
        platform.ShowMessage(e.what());
    } catch (const std::exception& e) {
        platform.ShowMessage(std::string("Internal error: ") + e.what() +
                             "\nThis is a fault in Tessaline. The command was stopped; what it had "
                             "already changed stays, and the program keeps running.");
    } catch (...) {
        platform.ShowMessage(
            "Internal error of an unknown kind.\nThis is a fault in Tessaline. The command was "
            "stopped; what it had already changed stays, and the program keeps running.");
    }
    if (--running_ == 0) {
        for (int n = 1; n <= 12; ++n)
            if (units_[n]) units_[n]->afterCommand();
        if (outermost) history.End(ws, name);
    }
    refreshAll();
    if (ws.exitRequested) {
        // A cancelled exit must not end the program after some later command.
        ws.exitRequested = false;
        quit();
    }
}

void App::undo() {
    runCommand([this] { statusMessage = history.Undo(ws); });
}

void App::redo() {
    runCommand([this] { statusMessage = history.Redo(ws); });
}

void App::quit() {
    if (quitting_) return;
    if (canClose && !canClose()) return;
    quitting_ = true;
    saveWindows();
    // exit(), not quit(): Qt's quit asks every window to close first, and a secondary window
    // that only hides itself would refuse and keep the program alive.
    QCoreApplication::exit(0);
}

void App::refreshAll() {
    for (int n = 1; n <= 12; ++n) refreshWindow(n);
}

bool App::modelTouched(int n) {
    const WindowState& st = ws.Window(n);
    return st.Visible || st.placed != placed_[n] || st.shown != shown_[n];
}

void App::refreshWindow(int n) {
    // A window not made yet has nothing to follow until the model shows, places or raises it.
    if (!units_[n] && !modelTouched(n)) return;
    build(n);
    units_[n]->refresh();
    syncWindow(n);
}

void App::syncWindow(int n) {
    QWidget* w = units_[n]->window();
    WindowState& st = ws.Window(n);
    if (st.placed != placed_[n]) {
        placed_[n] = st.placed;
        placeAtClick(w, st.Left, st.Top);
        everShown_[n] = true;
    }
    if (st.Visible && !w->isVisible()) {
        if (!everShown_[n]) fitFirstTime(w);
        if (!everShown_[n] && n != 1) placeFirstTime(n, w);
        everShown_[n] = true;
        w->show();
    }
    if (!st.Visible && w->isVisible()) w->hide();
    if (st.Visible && st.shown != shown_[n]) {
        w->raise();
        if (!w->testAttribute(Qt::WA_ShowWithoutActivating)) w->activateWindow();
    }
    shown_[n] = st.shown;
}

void noteClicked(const QRect& globalRect) { lastClicked() = globalRect; }

void App::placeAtClick(QWidget* w, int left, int top) {
    const QSize size = outerSize(w, mainWindow());
    const QRect cell = lastClicked();
    const QRect area = available(cell.isValid() ? cell.center() : QPoint(left, top));
    if (!cell.isValid()) {
        w->move(onScreen(QPoint(left, top), size, area));
        return;
    }
    // Below the clicked cell, starting where the mouse was; above it when there is no room below.
    QPoint at(std::clamp(left, cell.left(), cell.right()), cell.bottom() + 3);
    if (at.y() + size.height() > area.bottom() + 1) at.setY(cell.top() - 3 - size.height());
    w->move(onScreen(at, size, area));
}

void App::fitFirstTime(QWidget* w) {
    // Laid out at its described size, a window may be larger than a small screen (a laptop at
    // 200 % has 960 x 540 logical pixels): it opens as large as the screen allows, its tables
    // and plot smaller, never below its smallest size.
    w->ensurePolished();
    if (QLayout* l = w->layout()) l->activate();
    QWidget* main = mainWindow();
    const QRect area =
        available(main && main->isVisible() ? main->frameGeometry().center() : QCursor::pos());
    QSize frame = outerSize(w, main) - w->size();
    // Before the first window shows, its frame is not known: room for a title bar and borders.
    if (frame.isEmpty()) frame = QSize(L(10), L(40));
    const QSize room = area.size() - frame;
    const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint());
    // The described size (Qt's own first size stops at two thirds of the screen).
    const QSize want = w->size().expandedTo(w->sizeHint()).boundedTo(room).expandedTo(least);
    if (want != w->size()) w->resize(want);
}

void App::placeFirstTime(int n, QWidget* w) {
    QWidget* main = mainWindow();
    // Before its first showing a window has not taken the size of its layout yet.
    w->ensurePolished();
    const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
    if (w->width() < least.width() || w->height() < least.height()) w->adjustSize();
    if (settings_) {
        const QString key = QStringLiteral("windows/%1/").arg(n);
        const QRect saved = settings_->value(key + QStringLiteral("geometry")).toRect();
        if (saved.isValid()) {
            const QSize minimum = w->minimumSize();
            if (w->maximumSize() != minimum)
                w->resize(std::max(saved.width(), minimum.width()),
                          std::max(saved.height(), minimum.height()));
            w->move(onScreen(saved.topLeft(), outerSize(w, main), available(saved.center())));
            return;
        }
    }
    // Beside the main window, not over its tables: right of it, left of it, below or above it,
    // the first of these where the whole window fits on the screen; else where most of it does.
    // The pick lists go beside the fragment library that opens them.
    QWidget* opener = (n == 4 || n == 7) && window(3)->isVisible() ? window(3) : main;
    const QRect m = opener->frameGeometry();
    const QSize size = outerSize(w, main);
    const QRect area = available(m.center());
    const QPoint candidates[] = {{m.right() + 1, m.top()},
                                 {m.left() - size.width(), m.top()},
                                 {m.left(), m.bottom() + 1},
                                 {m.left(), m.top() - size.height()}};
    QPoint best = candidates[0];
    long long bestOverlap = -1;
    for (const QPoint& c : candidates) {
        const QRect r(c, size);
        if (area.contains(r)) {
            w->move(c);
            return;
        }
        const QRect placed(onScreen(c, size, area), size);
        const QRect over = placed.intersected(m);
        const long long overlap = over.isValid() ? 1LL * over.width() * over.height() : 0;
        if (bestOverlap < 0 || overlap < bestOverlap) {
            bestOverlap = overlap;
            best = placed.topLeft();
        }
    }
    w->move(best);
}

void App::rememberWindows(QSettings* settings) {
    settings_ = settings;
    if (!settings_) return;
    const QByteArray main = settings_->value(QStringLiteral("windows/1/state")).toByteArray();
    if (!main.isEmpty()) mainWindow()->restoreGeometry(main);
}

void App::saveWindows() {
    if (!settings_) return;
    settings_->setValue(QStringLiteral("windows/1/state"), mainWindow()->saveGeometry());
    for (int n = 2; n <= 12; ++n) {
        if (!units_[n] || !everShown_[n]) continue;
        QWidget* w = units_[n]->window();
        settings_->setValue(QStringLiteral("windows/%1/geometry").arg(n),
                            QRect(w->frameGeometry().topLeft(), w->size()));
    }
    settings_->sync();
}

void App::userClosed(int n) {
    ws.Window(n).Hide();
    if (units_[n]) units_[n]->window()->hide();
}

void App::userMoved(int n) {
    if (!units_[n]) return;
    if (QWidget* w = units_[n]->window()) {
        const QPoint p = w->frameGeometry().topLeft();
        ws.Window(n).Left = p.x();
        ws.Window(n).Top = p.y();
    }
}

// ---------------------------------------------------------------------------------------------
// Control views

EditView::EditView(EditBox& model, QWidget* parent, int left, int top, int width, int height)
    : QLineEdit(parent), model_(model) {
    place(this, left, top, width, height);
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.Text = toBytes(t, model_.Text); });
    refresh();
}

void EditView::refresh() {
    const QString t = toQt(model_.Text);
    if (text() != t) {
        setText(t);
        // A number too long for its box shows its leading digits, not its last ones ("139.3333",
        // not "3333333"), unless the user is typing in it.
        if (!hasFocus()) setCursorPosition(0);
    }
    setVisible(model_.Visible);
}

void EditView::mousePressEvent(QMouseEvent* e) {
    QLineEdit::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) emit clicked();
}

void EditView::keyPressEvent(QKeyEvent* e) {
    // A read-only box that opens a list when clicked opens it from the keyboard too.
    if (isReadOnly() &&
        (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        noteClicked(QRect(mapToGlobal(QPoint(0, 0)), size()));
        emit clicked();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

SpinEditView::SpinEditView(App& app, SpinEdit& model, QWidget* parent, int left, int top, int width,
                           int height)
    : QSpinBox(parent), app_(app), model_(model) {
    place(this, left, top, width, height);
    // Typed values outside the bounds are the model's business, so the box itself takes any
    // integer.
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setKeyboardTracking(true);
    connect(this, &QSpinBox::textChanged, this, [this](const QString& t) {
        std::string text = toBytes(t.trimmed());
        app_.runCommand([this, text] { model_.SetText(text); });
    });
    refresh();
}

void SpinEditView::stepBy(int steps) {
    app_.runCommand([this, steps] { model_.SetValue(model_.Value() + steps); });
}

void SpinEditView::refresh() {
    const QString t = toQt(model_.Text());
    if (text() == t) return;
    const QSignalBlocker block(this);
    int v;
    if (TryStrToInt(model_.Text(), v)) setValue(v);
}

CheckView::CheckView(CheckBox& model, const QString& caption, QWidget* parent, int left, int top)
    : QCheckBox(caption, parent), model_(model) {
    move(L(left), L(top));
    adjustSize();
    connect(this, &QCheckBox::toggled, this, [this](bool on) { model_.Checked = on; });
    refresh();
}

void CheckView::refresh() {
    if (isChecked() != model_.Checked) {
        const QSignalBlocker block(this);
        setChecked(model_.Checked);
    }
    setVisible(model_.Visible);
}

}  // namespace tess::ui
