/*
 * Builds and drives a Qt panel that shows one report in four parts: calculated against found, fit
 * statistics, nearest formulas and an analysis line. refresh() compares the current inputs with
 * those last shown and, when they differ, gets a new report from verdict::MakeReport and fills the
 * widgets from it. The user's choices go through App::runCommand into state_, and the Apply
 * buttons go the same way into the workspace. While refresh() fills the combo boxes, updating_
 * keeps their signals from being taken for choices.
 */
#include "VerdictPanel.h"

#include <QAbstractTableModel>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>

#include "Binding.h"
#include "Palette.h"
#include "chem/VerdictText.h"
#include "core/Errors.h"
#include "core/NumberText.h"

namespace tess::ui {

namespace {

// Reads the bytes as UTF-8 and stops at the first zero byte.
QString U(const std::string& s) { return QString::fromUtf8(s.c_str()); }

enum class Mark { None, Pass, Fail };

}  // namespace

// A small read-only table of texts, each cell marked pass (green), fail (red) or neither.
class VerdictTableModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    void setContent(QStringList headers, std::vector<QStringList> rows,
                    std::vector<std::vector<Mark>> marks) {
        // A model reset clears the view's selection, so equal content returns early and the
        // formula the user picked stays selected for applySelected().
        if (headers == headers_ && rows == rows_ && marks == marks_) return;
        // The members may change only between beginResetModel() and endResetModel(), or attached
        // views would keep indexes into the old rows.
        beginResetModel();
        headers_ = std::move(headers);
        rows_ = std::move(rows);
        marks_ = std::move(marks);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A flat table has children only under the invalid root index, so a valid parent reports
        // none.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(headers_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
            return {};
        const size_t r = static_cast<size_t>(index.row());
        const int c = index.column();
        // A row may be shorter than the headers; its missing cells show as empty text.
        if (role == Qt::DisplayRole) return c < rows_[r].size() ? rows_[r][c] : QString();
        // Marks may also be fewer than the cells; a cell without one counts as Mark::None and
        // keeps the view's own colours.
        const Mark m = r < marks_.size() && static_cast<size_t>(c) < marks_[r].size() ? marks_[r][c]
                                                                                      : Mark::None;
        if (role == Qt::BackgroundRole && m != Mark::None)
            return QColor(m == Mark::Pass ? QColor(0xc8, 0xf0, 0xc8) : QColor(0xf8, 0xc0, 0xc0));
        // Marked cells set both text and background, because the pale fill under a dark palette's
        // light text would be hard to read.
        if (role == Qt::ForegroundRole && m != Mark::None)
            return QColor(m == Mark::Pass ? QColor(0x00, 0x5a, 0x00) : QColor(0x9a, 0x00, 0x00));
        // Column 0 holds the element or formula name and keeps the default alignment; the columns
        // after it go to the right.
        if (role == Qt::TextAlignmentRole && c > 0) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= headers_.size())
            return {};
        return headers_[section];
    }

  private:
    QStringList headers_;
    std::vector<QStringList> rows_;
    std::vector<std::vector<Mark>> marks_;
};

namespace {

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QTableView* tableView(QAbstractItemModel* model, QWidget* parent) {
    auto* t = new QTableView(parent);
    t->setModel(model);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(L(24));
    t->horizontalHeader()->setStretchLastSection(true);
    // Whole-row, single selection lets applySelected() take the first selected row as the index of
    // the formula.
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

}  // namespace

// Lays out two equal columns, with the comparison and the statistics on the left and the nearest
// formulas on the right, and the analysis row and its note below them. The tables stay empty until
// the first refresh(). Signals are connected last, so filling step_ and form_ here, which already
// changes their current index, runs no command.
VerdictPanel::VerdictPanel(App& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("Verdict"));
    // The models must exist before tableView() attaches them; the panel is their parent and
    // deletes them.
    tableModel_ = new VerdictTableModel(this);
    altModel_ = new VerdictTableModel(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(L(6), L(4), L(6), L(6));
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns, 1);

    auto* left = new QVBoxLayout;
    columns->addLayout(left, 1);
    left->addWidget(heading(QStringLiteral("Calculated against found (\u00b10.40)"), this));
    table_ = tableView(tableModel_, this);
    table_->setObjectName(QStringLiteral("VerdictTable"));
    // Nothing acts on a row of this table, so the selection that tableView() sets up is turned off
    // again.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    left->addWidget(table_, 1);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("VerdictSummary"));
    summary_->setWordWrap(true);
    left->addWidget(summary_);
    left->addWidget(
        heading(QStringLiteral("How sure the fit is, at the least-squares best fit"), this));
    auto* bestRow = new QHBoxLayout;
    left->addLayout(bestRow);
    bestFitLine_ = new QLabel(this);
    bestFitLine_->setObjectName(QStringLiteral("BestFitLine"));
    bestFitLine_->setWordWrap(true);
    bestFitLine_->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;")
            .arg(ReadableOn(QColor(0x9a, 0x00, 0x00), palette().color(QPalette::Window)).name()));
    bestRow->addWidget(bestFitLine_, 1);
    applyBest_ = new QPushButton(QStringLiteral("Apply best fit"), this);
    applyBest_->setObjectName(QStringLiteral("ApplyBestFit"));
    applyBest_->setToolTip(QStringLiteral(
        "Write the least-squares Scales of the selected lines into the formula and recalculate"));
    bestRow->addWidget(applyBest_, 0, Qt::AlignTop);
    statistics_ = new QLabel(this);
    statistics_->setObjectName(QStringLiteral("FitStatistics"));
    statistics_->setWordWrap(true);
    // refresh() passes HTML with its own line breaks and coloured spans, so the format is fixed
    // here and not left to Qt's guess from the text.
    statistics_->setTextFormat(Qt::RichText);
    statistics_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statistics_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    left->addWidget(statistics_, 1);

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 1);
    auto* altHead = new QHBoxLayout;
    right->addLayout(altHead);
    altHead->addWidget(heading(QStringLiteral("Nearest formulas"), this));
    altHead->addStretch(1);
    altHead->addWidget(new QLabel(QStringLiteral("Step"), this));
    step_ = new QComboBox(this);
    step_->setObjectName(QStringLiteral("Step"));
    // The number beside each label is the value used: the handler reads it with itemData(), and
    // refresh() finds the entry by it.
    step_->addItem(QStringLiteral("1"), 1.0);
    step_->addItem(QStringLiteral("0.5"), 0.5);
    step_->addItem(QStringLiteral("0.25"), 0.25);
    step_->setToolTip(QStringLiteral(
        "Whole molecules, halves or quarters: the nearest formulas, and the one the analysis "
        "line is written for"));
    altHead->addWidget(step_);
    apply_ = new QPushButton(QStringLiteral("Apply"), this);
    apply_->setObjectName(QStringLiteral("ApplyFormula"));
    apply_->setToolTip(QStringLiteral(
        "Write the selected formula's Scales into the formula lines and recalculate"));
    altHead->addWidget(apply_);
    alternatives_ = tableView(altModel_, this);
    alternatives_->setObjectName(QStringLiteral("Alternatives"));
    alternatives_->setToolTip(QStringLiteral("Double-click a formula to apply it"));
    right->addWidget(alternatives_, 1);
    altNote_ = new QLabel(this);
    altNote_->setWordWrap(true);
    right->addWidget(altNote_);

    auto* bottom = new QHBoxLayout;
    outer->addLayout(bottom);
    bottom->addWidget(heading(QStringLiteral("Analysis"), this));
    determination_ = new QComboBox(this);
    determination_->setObjectName(QStringLiteral("Determination"));
    bottom->addWidget(determination_);
    form_ = new QComboBox(this);
    form_->setObjectName(QStringLiteral("AnalysisForm"));
    form_->addItem(QStringLiteral("Hill formula"));
    form_->addItem(QStringLiteral("Solvate form"));
    bottom->addWidget(form_);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("AnalysisText"));
    text_->setReadOnly(true);
    bottom->addWidget(text_, 1);
    copy_ = new QPushButton(QStringLiteral("Copy Analysis"), this);
    copy_->setObjectName(QStringLiteral("CopyAnalysis"));
    bottom->addWidget(copy_);
    analysisNote_ = new QLabel(this);
    analysisNote_->setObjectName(QStringLiteral("AnalysisNote"));
    analysisNote_->setWordWrap(true);
    outer->addWidget(analysisNote_);

    connect(step_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index -1 means that no entry is current, as after clear(), and is no choice. updating_
        // is true while refresh() sets the box itself.
        if (updating_ || i < 0) return;
        const long double step = step_->itemData(i).toDouble();
        // Only the state changes here; inputs() includes the step, so the next refresh() sees a
        // difference and makes a new report.
        app_.runCommand([this, step] { state_.step = step; });
    });
    connect(determination_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (updating_ || i < 0) return;
        // The determination's number comes from the item data, not the position: with
        // determinations 1 and 3 in the list, index 1 stands for 3.
        const int d = determination_->itemData(i).toInt();
        app_.runCommand([this, d] { state_.determination = d; });
    });
    connect(form_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (updating_ || i < 0) return;
        // Index 1 is "Solvate form", so the order of the two addItem calls for form_ must stay as
        // it is.
        app_.runCommand([this, i] { state_.solvate = i == 1; });
    });
    connect(apply_, &QPushButton::clicked, this, [this] { applySelected(); });
    connect(alternatives_, &QTableView::doubleClicked, this,
            [this](const QModelIndex&) { applySelected(); });
    connect(copy_, &QPushButton::clicked, this, [this] { copyAnalysis(); });
    connect(applyBest_, &QPushButton::clicked, this, [this] { applyBestFit(); });
}

// Works from a report made inside the command, not from report_, so the Scales fit the tables as
// they are at the click. Without a best fit it throws the report's reason before anything is
// written.
void VerdictPanel::applyBestFit() {
    app_.runCommand([this] {
        const verdict::BestFit best = verdict::MakeReport(app_.ws, state_).best;
        if (!best.found) throw PlatformError(best.problem);
        verdict::ApplyBestFit(app_.ws, best);
    });
}

// Only passes the news on to state_; the widgets change at the next refresh().
void VerdictPanel::fitted() { verdict::NoteOptimized(app_.ws, state_); }

// Taken from the last refresh(), while copyAnalysis() makes a new report, so the two can differ if
// a table has changed in between.
QString VerdictPanel::analysisText() const { return U(report_.analysis.text); }

void VerdictPanel::applySelected() {
    const QModelIndexList rows = alternatives_->selectionModel()->selectedRows();
    // With no row selected, the first formula in the list is applied.
    const int index = rows.isEmpty() ? 0 : rows.front().row();
    // The list the user sees is the one of the last refresh.
    const verdict::Alternatives alts = report_.alternatives;
    // The command holds its own copy of the list, so the index still means the same formula if
    // report_ is replaced while it runs.
    app_.runCommand([this, alts, index] { verdict::ApplyAlternative(app_.ws, alts, index); });
}

// Makes a new report, so the copied line belongs to the current tables. A problem with the whole
// report is thrown before one with the analysis line alone.
void VerdictPanel::copyAnalysis() {
    std::string text;
    app_.runCommand([this, &text] {
        const verdict::Report rep = verdict::MakeReport(app_.ws, state_);
        if (!rep.problem.empty()) throw PlatformError(rep.problem);
        if (rep.analysis.text.empty()) throw PlatformError(rep.analysis.problem);
        text = rep.analysis.text;
    });
    // The text is still empty when the command threw, and then the clipboard keeps what it had.
    if (!text.empty()) QGuiApplication::clipboard()->setText(U(text));
}

// Gathers what refresh() compares to decide whether to do any work. Whatever else the report or
// its colours come to depend on must be added here and to Inputs, or the panel will go on showing
// the old result after it changes.
VerdictPanel::Inputs VerdictPanel::inputs() const {
    const Workspace& ws = app_.ws;
    Inputs in;
    in.revisions = {ws.Form1.StringGrid1.revision(), ws.Form1.StringGrid2.revision(),
                    ws.Form1.StringGrid3.revision(), ws.Form8.StringGrid1.revision(),
                    ws.Form8.StringGrid2.revision()};
    in.step = state_.step;
    in.determination = state_.determination;
    in.solvate = state_.solvate;
    in.fit = state_.fit;
    // The readable reds and greens are worked out from the palette, so a new palette needs a new
    // pass even when no table has changed.
    in.palette = palette().cacheKey();
    // Number texts depend on the separator, and changing it does not by itself alter a cell, so
    // the revisions would not tell.
    in.decimalSeparator = formatSettings().DecimalSeparator;
    return in;
}

void VerdictPanel::refresh() {
    Inputs now = inputs();
    // shown_ is empty before the first call and then equals no Inputs, so the first refresh()
    // always fills the panel.
    if (shown_ == now) return;
    shown_ = std::move(now);
    report_ = verdict::MakeReport(app_.ws, state_);
    const verdict::Report& rep = report_;
    // From here to the end of the function, index changes of the combo boxes are the panel's own.
    // Without this flag, filling them would start commands and overwrite the user's choices in
    // state_.
    updating_ = true;

    // 1. Calculated, found, difference.
    {
        QStringList headers{QStringLiteral("Elem"), QStringLiteral("Calcd (%)")};
        for (int d : rep.table.determinations) {
            headers << QStringLiteral("Found%1 (%)").arg(d)
                    << QStringLiteral("\u0394%1 (%2)").arg(d).arg(U(verdict::kDeviationName));
        }
        std::vector<QStringList> rows;
        std::vector<std::vector<Mark>> marks;
        for (const verdict::Row& r : rep.table.rows) {
            QStringList row{U(Trim(r.symbol)), U(r.calcdText)};
            // Row and marks grow in step: two entries here, then two for each cell in every branch
            // below. A branch that added fewer would shift the later colours and texts into the
            // wrong columns.
            std::vector<Mark> m{Mark::None, Mark::None};
            for (const verdict::Cell& c : r.cells) {
                // A value that was not determined is neutral, but one that was entered and cannot
                // be read fails. The difference carries the mark; the found value itself stays
                // plain.
                if (!c.determined) {
                    row << QStringLiteral("n.d.") << QString();
                    m.push_back(Mark::None);
                    m.push_back(Mark::None);
                } else if (!c.readable) {
                    row << U(c.foundText) << QStringLiteral("not a number");
                    m.push_back(Mark::None);
                    m.push_back(Mark::Fail);
                } else {
                    row << U(c.foundText) << U(verdict::DifferenceText(c.deviation));
                    m.push_back(Mark::None);
                    m.push_back(c.within ? Mark::Pass : Mark::Fail);
                }
            }
            rows.push_back(row);
            marks.push_back(m);
        }
        tableModel_->setContent(headers, rows, marks);
        // A problem with the report takes the place of the summary.
        summary_->setText(U(rep.problem.empty() ? rep.table.summary : rep.problem));
        // Dark green or dark red, lightened on a dark palette until the words read (4.5 to 1).
        const QColor verdictColour =
            ReadableOn(rep.table.passes ? QColor(0x00, 0x5a, 0x00) : QColor(0x9a, 0x00, 0x00),
                       summary_->palette().color(QPalette::Window));
        // The verdict is coloured only when there is a found value to judge and no problem; the
        // empty style sheet takes away the colour of an earlier report.
        summary_->setStyleSheet(
            rep.table.anyFound && rep.problem.empty()
                ? QStringLiteral("color: %1; font-weight: bold;").arg(verdictColour.name())
                : QString());
    }

    // 2. How sure the fit is.
    {
        QString html;
        // The statistics are listed when there is a best fit, or when they have a problem of their
        // own to tell; otherwise only the report's note appears.
        if (rep.best.found || !rep.statistics.problem.empty()) {
            if (!rep.best.found) html += QStringLiteral("No least-squares best fit. ");
            for (const std::string& line : verdict::DescribeStatistics(rep.statistics))
                html += U(line).toHtmlEscaped() + QStringLiteral("<br>");
            for (const std::string& w : rep.statistics.warnings)
                html += QStringLiteral("<span style='color:%1; font-weight:bold'>")
                            .arg(ReadableOn(QColor(0x9a, 0x00, 0x00),
                                            statistics_->palette().color(QPalette::Window))
                                     .name()) +
                        U(w).toHtmlEscaped() + QStringLiteral("</span><br>");
        } else {
            html = U(rep.statisticsNote).toHtmlEscaped();
        }
        statistics_->setText(html);
        bestFitLine_->setText(U(rep.bestFitLine));
        // The line and its button appear and go together, so the button is not offered without the
        // words that explain it.
        bestFitLine_->setVisible(rep.offerBestFit);
        applyBest_->setVisible(rep.offerBestFit);
    }

    // 3. The nearest formulas.
    {
        const verdict::Alternatives& alts = rep.alternatives;
        QStringList headers{QStringLiteral("Formula"), QStringLiteral("Lines")};
        // One column for each symbol stands between the two leading and two closing columns; three
        // symbols give seven columns.
        for (const std::string& s : alts.symbols) headers << U(s) + QStringLiteral(" (%)");
        headers << QStringLiteral("Largest |\u0394|") << QStringLiteral("\u00b10.4");
        std::vector<QStringList> rows;
        std::vector<std::vector<Mark>> marks;
        for (const verdict::Alternative& a : alts.list) {
            QStringList row{U(a.formula), U(a.label)};
            for (const std::string& c : a.calcdTexts) row << U(c);
            row << (a.hasDifference ? U(verdict::FixedDecimals(a.largestDifference, 2)) : QString())
                << (a.passes ? QStringLiteral("passes") : QStringLiteral("fails"));
            // Sized from the finished row, so the last mark falls on the passes/fails column
            // however many symbols there are.
            std::vector<Mark> m(row.size(), Mark::None);
            m.back() = a.passes ? Mark::Pass : Mark::Fail;
            rows.push_back(row);
            marks.push_back(m);
        }
        altModel_->setContent(headers, rows, marks);
        // A problem with the list comes before the general note, and the label is hidden when both
        // are empty.
        altNote_->setText(U(alts.problem.empty() ? rep.alternativesNote : alts.problem));
        altNote_->setVisible(!altNote_->text().isEmpty());
        apply_->setEnabled(!alts.list.empty());
        alternatives_->resizeColumnsToContents();
        // The steps 1, 0.5 and 0.25 are exact in binary, so the long double turns into the same
        // double that the box stores and the search finds it.
        const int stepIndex = step_->findData(static_cast<double>(state_.step));
        if (stepIndex >= 0 && step_->currentIndex() != stepIndex) step_->setCurrentIndex(stepIndex);
    }
    table_->resizeColumnsToContents();

    // 4. The text for the paper.
    {
        // The list is rebuilt each time, which moves the current index through -1 and 0; updating_
        // keeps these from reaching state_.determination.
        determination_->clear();
        for (int d : rep.analysis.determinations)
            determination_->addItem(QStringLiteral("Found%1").arg(d), d);
        // Shows the determination the report used; if it is not in the list, findData() gives -1
        // and nothing is selected.
        determination_->setCurrentIndex(determination_->findData(rep.analysis.determination));
        determination_->setEnabled(rep.analysis.determinations.size() > 1);
        // Without a solvate formula the box shows "Hill formula" and is disabled, but
        // state_.solvate keeps the user's choice, which shows again once a report has such a
        // formula.
        form_->setCurrentIndex(state_.solvate && !rep.analysis.solvateFormula.empty() ? 1 : 0);
        form_->setEnabled(!rep.analysis.solvateFormula.empty());
        const QString text =
            U(rep.analysis.text.empty() ? rep.analysis.problem : rep.analysis.text);
        if (text_->text() != text) text_->setText(text);
        // Shows a long line from its beginning; setText() leaves the cursor at the end.
        text_->setCursorPosition(0);
        copy_->setEnabled(!rep.analysis.text.empty());
        analysisNote_->setText(U(rep.analysisNote));
        analysisNote_->setVisible(!rep.analysisNote.empty());
    }
    updating_ = false;
}

// Tries three places in turn: the splitter, the column of rows, then a fixed position under the
// content. The window is the panel's first parent; in the splitter case setWidget() hands the
// panel to the scroll area. Only the last two cases make the window taller.
VerdictPanel* attachVerdictPanel(App& app, QWidget& window) {
    auto* panel = new VerdictPanel(app, &window);
    const int height = L(300);
    panel->setMinimumHeight(height);
    if (auto* split = window.findChild<QSplitter*>(QStringLiteral("VerdictSplitter"))) {
        auto* scroll = new QScrollArea(split);
        scroll->setObjectName(QStringLiteral("VerdictScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(panel);
        split->addWidget(scroll);
        return panel;
    }
    if (auto* rows = window.findChild<QVBoxLayout*>(QStringLiteral("Rows"))) {
        // Above the hint line at the bottom, when there is one.
        rows->insertWidget(rows->count() > 1 ? rows->count() - 1 : rows->count(), panel);
        window.resize(window.width(), window.height() + height);
    } else {
        const int top = window.height();
        panel->setGeometry(0, top, window.width(), height);
        // Nothing lays the panel out in this case, so the window's size is fixed to match the
        // geometry set here.
        window.setFixedSize(window.width(), top + height);
    }
    return panel;
}

}  // namespace tess::ui
