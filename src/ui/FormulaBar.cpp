/*
 * Lets the user type a whole formula, build the formula lines from it, and read the Hill formula,
 * the weight and any message beside it. Typing writes straight into the model, Form1.FormulaBar,
 * without a command. Enter, the Build button and the history keys go through App::runCommand,
 * whose refresh then copies the model back into the widgets. The message area is redrawn from the
 * model after each edit and each refresh, so the model has to be up to date before showMessage
 * runs.
 */
#include "FormulaBar.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "Binding.h"
#include "Palette.h"
#include "Text.h"
#include "composition/TypedFormula.h"

namespace tess::ui {

namespace {

// The Edit menu's name of a Build: "Build C6H6".
std::string buildName(App& app) { return "Build " + app.ws.Form1.FormulaBar.Formula.Text; }

}  // namespace

// Binds the box to the model. The textEdited signal comes from the user's edits and not from
// setText, so a refresh does not clear the error it is about to show. This connection is made
// before FormulaBar adds its own to the same signal, and Qt calls slots in connection order, so
// showMessage already sees the new text and the cleared error.
FormulaBox::FormulaBox(App& app, QWidget* parent) : QLineEdit(parent), app_(app) {
    setObjectName(QStringLiteral("FormulaBox"));
    setPlaceholderText(QStringLiteral("Type a formula, e.g. [Ru(bpy)3]Cl2·6H2O, and press Enter"));
    setToolTip(QStringLiteral(
        "Element symbols with counts, ( ) and [ ] with counts, library fragments in brackets "
        "such as (bpy) or (PPh3), and solvents after a dot: CuSO4·5H2O, X·0.5CH2Cl2.\n"
        "Enter or Build replaces the formula lines. Up and Down recall earlier formulas; "
        "Ctrl+L comes back here."));
    TFormulaBar& bar = app_.ws.Form1.FormulaBar;
    connect(this, &QLineEdit::textEdited, this, [&bar](const QString& t) {
        bar.Formula.Text = toBytes(t, bar.Formula.Text);
        bar.error.clear();
    });
    // A formula that cannot be read is shown under the box, not in a dialog.
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // The name is put together before the handler runs, so it holds the text as typed,
        // whatever the build does to the model.
        app_.runCommand(buildName(app_), [this] { form1::BuildBoxClick(app_.ws); });
    });
}

// Plain Up and Down walk the history as commands, so that the refresh brings the recalled text
// into the box. They are not passed on to QLineEdit; with a modifier such as Shift they are.
void FormulaBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Up && e->modifiers() == Qt::NoModifier) {
        app_.runCommand([this] { form1::FormulaHistoryUp(app_.ws); });
        return;
    }
    if (e->key() == Qt::Key_Down && e->modifiers() == Qt::NoModifier) {
        app_.runCommand([this] { form1::FormulaHistoryDown(app_.ws); });
        return;
    }
    QLineEdit::keyPressEvent(e);
}

namespace {

QLineEdit* readOut(const QString& name, const QString& placeholder, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setPlaceholderText(placeholder);
    // Tab skips the read-outs, but a click still lets the user select and copy their text.
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

}  // namespace

// The input row is added to the column before the message, which therefore appears beneath it. The
// final refresh uses the box, both read-outs and the message label, so it has to come after all of
// them are made.
FormulaBar::FormulaBar(App& app, QMainWindow& window, QWidget* parent)
    : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("FormulaBar"));
    auto* column = new QVBoxLayout(this);
    // L turns layout units into logical pixels: 6 becomes 5 and 4 becomes 3.
    column->setContentsMargins(L(6), L(4), L(6), L(4));
    column->setSpacing(L(2));
    auto* row = new QHBoxLayout;
    row->setSpacing(L(6));
    column->addLayout(row);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("FormulaMessage"));
    message_->setTextFormat(Qt::RichText);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->hide();
    column->addWidget(message_);

    // Alt+O: Alt+F opens the File menu.
    auto* label = new QLabel(QStringLiteral("F&ormula"), this);
    box_ = new FormulaBox(app, this);
    // The mnemonic in the label needs a buddy, the widget that gets the focus on Alt+O.
    label->setBuddy(box_);
    build_ = new QPushButton(QStringLiteral("Build"), this);
    build_->setObjectName(QStringLiteral("Build"));
    build_->setAutoDefault(false);
    hill_ = readOut(QStringLiteral("HillFormula"), QStringLiteral("Hill formula"), this);
    hill_->setToolTip(QStringLiteral("The whole formula in Hill order (C, H, then A to Z)."));
    weight_ = readOut(QStringLiteral("FormulaWeight"), QStringLiteral("g/mol"), this);
    weight_->setToolTip(QStringLiteral("Formula weight at two decimals."));
    weight_->setFixedWidth(L(150));

    row->addWidget(label);
    // The stretch factors divide spare width 3 to 2 between the box and the Hill formula.
    row->addWidget(box_, 3);
    row->addWidget(build_);
    row->addWidget(hill_, 2);
    row->addWidget(weight_);

    connect(build_, &QPushButton::clicked, this, [this] {
        app_.runCommand(buildName(app_), [this] { form1::BuildBoxClick(app_.ws); });
    });
    connect(box_, &QLineEdit::textEdited, this, [this] { showMessage(); });
    auto* focus = new QShortcut(QKeySequence(QStringLiteral("Ctrl+L")), &window);
    // Works wherever the focus is inside this window, but not from the program's other windows.
    focus->setContext(Qt::WindowShortcut);
    connect(focus, &QShortcut::activated, this, [this] {
        box_->setFocus(Qt::ShortcutFocusReason);
        // With the old formula selected, the next key typed replaces it.
        box_->selectAll();
    });
    box_->setFocus(Qt::OtherFocusReason);
    refresh();
}

void FormulaBar::refresh() {
    const auto show = [](QLineEdit* e, const QString& text) {
        // Setting the same text again would move the cursor to the end and drop the selection, and
        // a refresh follows every command.
        if (e->text() != text) e->setText(text);
    };
    show(box_, toQt(app_.ws.Form1.FormulaBar.Formula.Text));
    show(hill_, QString::fromStdString(form1::HillText(app_.ws)));
    show(weight_, toQt(form1::FormulaWeightText(app_.ws)));
    showMessage();
}

namespace {

// The label shows rich text, so a '<' or '&' in a message must be escaped or it would be read as
// markup.
QString escaped(const std::string& s) { return QString::fromStdString(s).toHtmlEscaped(); }

}  // namespace

// An error takes the whole area; otherwise the warnings come first and the stale note last. The
// formula counts as stale when there is no error, the box still holds the last history entry, that
// build left lines behind, and those lines no longer match it.
void FormulaBar::showMessage() {
    const TFormulaBar& bar = app_.ws.Form1.FormulaBar;
    QString html;
    // The box's text greyed while the lines no longer are what it built.
    const bool stale = bar.error.empty() && !bar.history.empty() &&
                       bar.Formula.Text == bar.history.back() && !bar.builtLines.empty() &&
                       !form1::FormulaDescribesLines(app_.ws);
    // The colours of the messages, made to read on the window in either palette (the red of an
    // error on dark grey is too dark to read, the grey of a stale formula too faint on white).
    const QColor window = message_->palette().color(QPalette::Window);
    const QString red = ReadableOn(QColor(0xc0, 0, 0), window).name();
    const QString brown = ReadableOn(QColor(0x8a, 0x5a, 0), window).name();
    const QString grey = ReadableOn(QColor(0x80, 0x80, 0x80), window).name();
    // The selector relies on the object name set in the FormulaBox constructor. This grey is
    // matched to Base, the box's own background, and an empty style sheet brings the normal colour
    // back.
    box_->setStyleSheet(
        stale ? QStringLiteral("QLineEdit#FormulaBox { color: %1; }")
                    .arg(ReadableOn(QColor(0x80, 0x80, 0x80), box_->palette().color(QPalette::Base))
                             .name())
              : QString());
    if (!bar.error.empty()) {
        // The formula as typed with a caret under the place, in a fixed-width font.
        const QString formula = toQt(bar.history.empty() ? bar.Formula.Text : bar.history.back());
        // errorPosition counts from 1: in "C6Hx5" position 4 gives at = 3, so three spaces put the
        // caret under the x. A position of 0 is held at the start.
        const int at = std::max(0, bar.errorPosition - 1);
        const QString shown = formula.left(std::min<int>(formula.size(), 120));
        html += QStringLiteral("<span style=\"color:%1\"><b>").arg(red) + escaped(bar.error) +
                QStringLiteral("</b></span>");
        // Equality is allowed so that the caret can stand just past the last character. Beyond the
        // 120 characters shown, as with at = 129 in a longer formula, formula and caret are both
        // left out and only the messages remain.
        if (at <= shown.size())
            html += QStringLiteral("<pre style=\"margin:0; color:%1; font-family:'%2'\">")
                        .arg(red, QFontDatabase::systemFont(QFontDatabase::FixedFont).family()) +
                    shown.toHtmlEscaped() + QStringLiteral("\n") + QString(at, QLatin1Char(' ')) +
                    QStringLiteral("^</pre>");
        // Escaping comes before the line breaks are put in; the other way round the <br> tags
        // would show up as text.
        if (!bar.errorNote.empty())
            html += QStringLiteral("<span style=\"color:%1\">").arg(red) +
                    escaped(bar.errorNote).replace(QStringLiteral("\n"), QStringLiteral("<br>")) +
                    QStringLiteral("</span>");
        // Selects the faulty character only while the box holds the same formula and the position
        // falls on a character; an error past the end selects nothing.
        if (box_->text() == formula && at < box_->text().size()) box_->setSelection(at, 1);
    } else {
        for (const std::string& w : bar.warnings)
            html += (html.isEmpty() ? QString() : QStringLiteral("<br>")) +
                    QStringLiteral("<span style=\"color:%1\">Note: ").arg(brown) + escaped(w) +
                    QStringLiteral("</span>");
        // The break is added only if a warning precedes it, so the note does not start with an
        // empty line.
        if (stale)
            html += (html.isEmpty() ? QString() : QStringLiteral("<br>")) +
                    QStringLiteral(
                        "<span style=\"color:%1\">The formula lines were changed "
                        "after this formula built them; the Hill formula beside "
                        "describes them now.</span>")
                        .arg(grey);
    }
    // Unchanged text is left alone, so a selection the user made in the message survives a
    // refresh.
    if (message_->text() != html) message_->setText(html);
    message_->setVisible(!html.isEmpty());
}

}  // namespace tess::ui
