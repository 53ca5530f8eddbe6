#include "Binding.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QThread>

#include "QtCanvas.h"
#include "core/Errors.h"

namespace tess::ui {

void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(L(left), L(top), L(width), L(height));
}

// ---------------------------------------------------------------------------------------------
// Platform

QtPlatform::QtPlatform(App& app) : app_(app), canvas_(std::make_unique<QtCanvas>(L(1116), L(585))) {}
QtPlatform::~QtPlatform() = default;

void QtPlatform::ShowMessage(const std::string& text) {
    // The windows show the state as it is at this moment, as the original's did while the box is up.
    app_.refreshAll();
    if (messageHook) {
        messageHook(text);
        return;
    }
    QWidget* parent = QApplication::activeWindow();
    if (!parent) parent = app_.mainWindow();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tessaline"), QString::fromLocal8Bit(text.c_str()),
                    QMessageBox::Ok, parent);
    box.exec();
}

std::optional<std::string> QtPlatform::AskSaveFileName() {
    if (saveNameHook) return saveNameHook();
    QWidget* parent = QApplication::activeWindow();
    // The program asks about an existing file itself, so the dialog must not.
    const QString name = QFileDialog::getSaveFileName(parent, QString(), QString(), QString(), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty()) return std::nullopt;
    return name.toLocal8Bit().toStdString();
}

void QtPlatform::CopyToClipboard(const Canvas& picture) {
    if (auto* c = dynamic_cast<const QtCanvas*>(&picture)) QGuiApplication::clipboard()->setImage(c->image());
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

Canvas& QtPlatform::SpectrumCanvas() { return *canvas_; }

// ---------------------------------------------------------------------------------------------
// App

namespace {

// Closing a secondary window only hides it; closing the main window ends the program.
class WindowFilter : public QObject {
public:
    WindowFilter(App& app, int n, QObject* parent) : QObject(parent), app_(app), n_(n) {}
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::Close) {
            if (n_ == 1) {
                QApplication::quit();
                return false;
            }
            e->ignore();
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
    using Factory = std::unique_ptr<Unit> (*)(App&);
    const Factory factories[13] = {nullptr,    makeUnit1,  makeUnit2, makeUnit3, makeUnit4,
                                   makeUnit5,  makeUnit6,  makeUnit7, makeUnit8, makeUnit9,
                                   makeUnit10, makeUnit11, makeUnit12};
    for (int n = 1; n <= 12; ++n) {
        units_[n] = factories[n](*this);
        QWidget* w = units_[n]->window();
        w->installEventFilter(new WindowFilter(*this, n, w));
        placed_[n] = ws.Window(n).placed;
        shown_[n] = ws.Window(n).shown;
    }
    refreshAll();
}

App::~App() = default;

void App::runCommand(const std::function<void()>& handler) {
    ++depth_;
    try {
        handler();
    } catch (const std::exception& e) {
        platform.ShowMessage(e.what());
    } catch (...) {
        platform.ShowMessage("Unexpected error");
    }
    --depth_;
    refreshAll();
    if (ws.exitRequested) QApplication::quit();
}

void App::refreshAll() {
    for (int n = 1; n <= 12; ++n) refreshWindow(n);
}

void App::refreshWindow(int n) {
    if (!units_[n]) return;
    units_[n]->refresh();
    syncWindow(n);
}

void App::syncWindow(int n) {
    QWidget* w = units_[n]->window();
    WindowState& st = ws.Window(n);
    if (st.placed != placed_[n]) {
        placed_[n] = st.placed;
        w->move(st.Left, st.Top);
    }
    if (st.Visible && !w->isVisible()) w->show();
    if (!st.Visible && w->isVisible()) w->hide();
    if (st.Visible && st.shown != shown_[n]) {
        w->raise();
        w->activateWindow();
    }
    shown_[n] = st.shown;
}

void App::userClosed(int n) {
    ws.Window(n).Hide();
    if (QWidget* w = window(n)) w->hide();
}

void App::userMoved(int n) {
    if (QWidget* w = window(n)) {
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
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { model_.Text = t.toLocal8Bit().toStdString(); });
    refresh();
}

void EditView::refresh() {
    const QString t = QString::fromLocal8Bit(model_.Text.c_str());
    if (text() != t) setText(t);
    setVisible(model_.Visible);
}

void EditView::mousePressEvent(QMouseEvent* e) {
    QLineEdit::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) emit clicked();
}

SpinEditView::SpinEditView(App& app, SpinEdit& model, QWidget* parent, int left, int top, int width, int height)
    : QSpinBox(parent), app_(app), model_(model) {
    place(this, left, top, width, height);
    // Typed values outside the bounds are the model's business, so the box itself takes any integer.
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setKeyboardTracking(true);
    connect(this, &QSpinBox::textChanged, this, [this](const QString& t) {
        std::string text = t.trimmed().toStdString();
        app_.runCommand([this, text] { model_.SetText(text); });
    });
    refresh();
}

void SpinEditView::stepBy(int steps) {
    app_.runCommand([this, steps] { model_.SetValue(model_.Value() + steps); });
}

void SpinEditView::refresh() {
    const QString t = QString::fromStdString(model_.Text());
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
