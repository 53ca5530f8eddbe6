/*
 * Puts the ion, found m/z, tolerance, method and two check boxes on top of the state kept in
 * Form11, and shows the masses, verdict and sentence that follow from it. User input goes from a
 * widget into the form first; then either a command recalculates or redraws the pattern, or
 * refresh() alone works out the texts again. refresh() carries the form back into the widgets, so
 * the form is the one source and the widgets are its view. Since both directions run over the same
 * widgets, refresh() blocks the signals that would otherwise be taken for user input.
 */
#include "HrmsPanel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Binding.h"
#include "Palette.h"
#include "composition/HandOff.h"
#include "isotopes/ExactMass.h"
#include "isotopes/Plot.h"

namespace tess::ui {

namespace {

// The form's strings are read as UTF-8, which is how QString::fromStdString decodes them.
QString Utf8(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The slots keep a reference to the form inside app.ws, so the workspace has to outlive this
// panel. With the panel as context object, the connections end when it is destroyed.
HrmsPanel::HrmsPanel(App& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("HrmsPanel"));
    TForm11& f = app.ws.Form11;
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(L(10), L(4), L(10), L(6));
    grid->setVerticalSpacing(L(4));

    auto* inputs = new QHBoxLayout;
    auto* ionLabel = new QLabel(QStringLiteral("&Ion:"), this);
    ion_ = new QComboBox(this);
    ion_->setObjectName(QStringLiteral("Ion"));
    ion_->setEditable(true);
    // Without this, Enter on a typed ion would add it to the list; the list is to stay the empty
    // entry and the common ions.
    ion_->setInsertPolicy(QComboBox::NoInsert);
    ion_->addItem(QString());  // none: the formula itself at the charge of the Charge box
    for (const char* i : form11::kCommonIons) ion_->addItem(QString::fromLatin1(i));
    ion_->setMinimumWidth(L(150));
    ion_->setToolTip(
        QStringLiteral("ESI notation around the main window's formula M, e.g. [M+H]+, "
                       "[M-2Cl]2+, [2M+Na]+; empty: M itself at the charge of the Charge box. "
                       "Enter or a choice from the list calculates."));
    ionLabel->setBuddy(ion_);
    auto* foundLabel = new QLabel(QStringLiteral("&Found m/z:"), this);
    found_ = new QLineEdit(this);
    found_->setObjectName(QStringLiteral("FoundMz"));
    found_->setMaximumWidth(L(120));
    foundLabel->setBuddy(found_);
    auto* tolLabel = new QLabel(QStringLiteral("Tolerance (&ppm):"), this);
    tolerance_ = new QLineEdit(this);
    tolerance_->setObjectName(QStringLiteral("Tolerance"));
    tolerance_->setMaximumWidth(L(60));
    tolLabel->setBuddy(tolerance_);
    auto* methodLabel = new QLabel(QStringLiteral("M&ethod:"), this);
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("Method"));
    for (const char* m : form11::kIonisationMethods) method_->addItem(QString::fromLatin1(m));
    methodLabel->setBuddy(method_);
    exactLabels_ = new QCheckBox(QStringLiteral("Bin centroid m/z labels (e&xact)"), this);
    exactLabels_->setObjectName(QStringLiteral("ExactLabels"));
    exactLabels_->setToolTip(
        QStringLiteral("Label each peak with its bin centroid m/z (from the exact isotope "
                       "masses) instead of its bin m/z (the average m/z plus the bin's distance "
                       "from the pattern's centroid)."));
    keepSolvent_ = new QCheckBox(QStringLiteral("Keep sol&vent in M"), this);
    keepSolvent_->setObjectName(QStringLiteral("KeepSolvent"));
    keepSolvent_->setToolTip(
        QStringLiteral("Off: the ion's M leaves out the solvent of crystallisation (the parts "
                       "after a hydrate dot, or the lines of the solvent group). On: M is the "
                       "whole formula."));
    for (QWidget* w :
         std::initializer_list<QWidget*>{ionLabel, ion_, foundLabel, found_, tolLabel, tolerance_,
                                         methodLabel, method_, exactLabels_, keepSolvent_})
        inputs->addWidget(w);
    inputs->addStretch(1);
    grid->addLayout(inputs, 0, 0, 1, 2);

    masses_ = new QLabel(this);
    masses_->setObjectName(QStringLiteral("ExactMasses"));
    masses_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    masses_->setWordWrap(true);
    grid->addWidget(masses_, 1, 0, 1, 2);
    verdict_ = new QLabel(this);
    verdict_->setObjectName(QStringLiteral("HrmsVerdict"));
    verdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    verdict_->setWordWrap(true);
    grid->addWidget(verdict_, 2, 0, 1, 2);
    line_ = new QLineEdit(this);
    line_->setObjectName(QStringLiteral("HrmsLine"));
    line_->setReadOnly(true);
    line_->setToolTip(
        QStringLiteral("The sentence for the paper: Calcd is the monoisotopic m/z "
                       "of the ion, Found the m/z typed above."));
    grid->addWidget(line_, 3, 0);
    copy_ = new QPushButton(QStringLiteral("&Copy HRMS"), this);
    copy_->setObjectName(QStringLiteral("CopyHrms"));
    grid->addWidget(copy_, 3, 1);
    // The sentence box takes the spare width, while the copy button in column 1 keeps its own.
    grid->setColumnStretch(0, 1);

    // The ion changes the pattern: Enter or a pick from the list calculates again.
    connect(ion_, &QComboBox::editTextChanged, this, [&f](const QString& t) {
        // Runs on each change of the text, so the form follows the box before Enter is pressed.
        // editTextChanged also fires for text set by code, which is why refresh() blocks it.
        f.Ion.Text = t.trimmed().toStdString();
        f.ionFromFormula = false;
    });
    connect(ion_->lineEdit(), &QLineEdit::returnPressed, this, [this] { calculate(); });
    connect(ion_, &QComboBox::activated, this, [this](int) { calculate(); });
    // The found value, tolerance and method only change the verdict and the sentence.
    connect(found_, &QLineEdit::textEdited, this, [this, &f](const QString& t) {
        // textEdited fires for typing but not for setText(), so the refresh() here cannot lead
        // back into this slot.
        f.FoundMz.Text = t.toStdString();
        refresh();
    });
    connect(tolerance_, &QLineEdit::textEdited, this, [this, &f](const QString& t) {
        f.Tolerance.Text = t.toStdString();
        refresh();
    });
    connect(method_, &QComboBox::textActivated, this, [this, &f](const QString& t) {
        f.Method.Text = t.toStdString();
        refresh();
    });
    connect(exactLabels_, &QCheckBox::toggled, this, [this, &f](bool on) {
        f.ExactLabels.Checked = on;
        // Drawn again over the range shown.
        app_.runCommand([this] { form11::Spectrum1Click(app_.ws, RangeMode{true, false, false}); });
    });
    // M changes with it: the ion is calculated again.
    connect(keepSolvent_, &QCheckBox::toggled, this, [this, &f](bool on) {
        f.KeepSolvent.Checked = on;
        calculate();
    });
    connect(copy_, &QPushButton::clicked, this, [this] {
        // The view is made afresh at the click, so the copied sentence comes from the form and not
        // from the text of line_. An empty sentence leaves the clipboard as it was.
        const form11::HrmsView v = form11::MakeHrmsView(app_.ws);
        if (!v.line.empty()) QGuiApplication::clipboard()->setText(Utf8(v.line));
    });
    // Has to come last: refresh() uses all the widgets created above.
    refresh();
}

// The command's handler is given just the workspace, so the ion must be in the form before it
// runs.
void HrmsPanel::calculate() {
    TForm11& f = app_.ws.Form11;
    f.Ion.Text = ion_->currentText().trimmed().toStdString();
    app_.runCommand([this] { form1::Mass_SpecClick(app_.ws); });
}

// Calculates no pattern: it copies the form into the boxes, then rebuilds the texts from the last
// one. A box is written only where it differs from the form, which leaves the cursor alone in the
// box being typed in.
void HrmsPanel::refresh() {
    const TForm11& f = app_.ws.Form11;
    // Compared trimmed, as the form stores it: a box holding "[M+H]+ " matches "[M+H]+", so a
    // space just typed is not taken away.
    if (ion_->currentText().trimmed().toStdString() != f.Ion.Text) {
        // Unblocked, setEditText() would run the edit slot and clear ionFromFormula as if the user
        // had typed.
        const QSignalBlocker block(ion_);
        ion_->setEditText(Utf8(f.Ion.Text));
    }
    if (found_->text().toStdString() != f.FoundMz.Text) found_->setText(Utf8(f.FoundMz.Text));
    if (tolerance_->text().toStdString() != f.Tolerance.Text)
        tolerance_->setText(Utf8(f.Tolerance.Text));
    if (method_->currentText().toStdString() != f.Method.Text) {
        const QSignalBlocker block(method_);
        // A method that is not in the list gives -1, and the box keeps its present choice.
        const int i = method_->findText(Utf8(f.Method.Text));
        if (i >= 0) method_->setCurrentIndex(i);
    }
    if (exactLabels_->isChecked() != f.ExactLabels.Checked) {
        // toggled fires for setChecked() too; unblocked, a refresh would start the redraw command.
        const QSignalBlocker block(exactLabels_);
        exactLabels_->setChecked(f.ExactLabels.Checked);
    }
    if (keepSolvent_->isChecked() != f.KeepSolvent.Checked) {
        // Here the unblocked signal would start a whole calculation from within a refresh.
        const QSignalBlocker block(keepSolvent_);
        keepSolvent_->setChecked(f.KeepSolvent.Checked);
    }

    // Without a ready pattern the three texts are blank and Copy is disabled, whatever the view
    // holds.
    const bool drawn = form11::PatternReady(f);
    const form11::HrmsView v = form11::MakeHrmsView(app_.ws);
    QString masses;
    if (!drawn) {
        masses = QString();
    } else if (!v.problem.empty()) {
        // A problem takes the place of the figures, while a note is added on a line below them.
        masses = Utf8(v.problem);
    } else {
        // The four values go in with one arg() call, so a percent sign inside one is not taken for
        // a later place marker. A label [M+H]+ with the formula C6H7 starts the line as "[M+H]+
        // (C6H7)".
        masses = QStringLiteral("%1   Monoisotopic m/z %2   Most abundant m/z %3   Average m/z %4")
                     .arg(Utf8(f.exact.ionLabel + " (" + f.exact.hill + ")"), Utf8(v.monoisotopic),
                          Utf8(v.mostAbundant), Utf8(v.average));
        if (!v.note.empty()) masses += QStringLiteral("\n") + Utf8(v.note);
    }
    masses_->setText(masses);
    QString verdict = Utf8(v.error);
    if (!v.verdict.empty()) verdict += QStringLiteral("   ") + Utf8(v.verdict);
    verdict_->setText(drawn ? verdict : QString());
    // Green and red carry the verdict in words as well, for whoever cannot tell them apart.
    // Dark green and red on a light window; lighter on a dark one, where they would not read.
    const QColor window = palette().color(QPalette::Window);
    // Without a verdict the sheet is empty, which returns the label to its normal colour. For a
    // pass, if ReadableOn keeps the dark green, the sheet reads "QLabel { color: #006400; }".
    const QString sheet =
        !v.hasVerdict
            ? QString()
            : QStringLiteral("QLabel { color: %1; }")
                  .arg(ReadableOn(v.passes ? QColor(0x00, 0x64, 0x00) : QColor(0xb0, 0x00, 0x00),
                                  window)
                           .name());
    // A style sheet set again restyles the label even when it is the same.
    if (verdict_->styleSheet() != sheet) verdict_->setStyleSheet(sheet);
    line_->setText(drawn ? Utf8(v.line) : QString());
    copy_->setEnabled(drawn && !v.line.empty());
}

}  // namespace tess::ui
