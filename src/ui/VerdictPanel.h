#pragma once
// The verdict under the fitting window's tables: calculated against found with the ±0.4
// criterion, how sure the fit is, the nearest formulas, and the analysis line for the paper.
// A view of verdict::MakeReport; its commands go through App::runCommand.
#include <QWidget>
#include <array>
#include <optional>
#include <string>

#include "fitting/Verdict.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tess::ui {

class App;
class VerdictTableModel;

class VerdictPanel : public QWidget {
    Q_OBJECT
  public:
    VerdictPanel(App& app, QWidget* parent);

    // Shows the report of the tables as they are now.
    void refresh();
    // Optimize has run to its end: the statistics belong to the Scales it left.
    void fitted();

    // The text Copy Analysis puts on the clipboard (empty when there is none).
    QString analysisText() const;

  private:
    void applySelected();
    void applyBestFit();
    void copyAnalysis();

    // Everything the report and its colours are made from: the revisions of the tables it reads
    // (the formula lines, the element table, the counts, and the fitting window's unit and
    // element data), the panel's own choices, the palette and the decimal separator. A command
    // that leaves them all as they were (an isotope click) leaves the panel as it is.
    struct Inputs {
        std::array<unsigned long long, 5> revisions{};
        long double step = 1;
        int determination = 0;
        bool solvate = false;
        std::optional<std::string> fit;
        qint64 palette = 0;
        char decimalSeparator = '.';
        bool operator==(const Inputs&) const = default;
    };
    Inputs inputs() const;

    App& app_;
    verdict::State state_;
    verdict::Report report_;
    std::optional<Inputs> shown_;
    bool updating_ = false;

    VerdictTableModel* tableModel_;
    VerdictTableModel* altModel_;
    QTableView* table_;
    QLabel* summary_;
    QLabel* bestFitLine_;
    QPushButton* applyBest_;
    QLabel* statistics_;
    QComboBox* step_;
    QPushButton* apply_;
    QTableView* alternatives_;
    QLabel* altNote_;
    QComboBox* determination_;
    QComboBox* form_;
    QLineEdit* text_;
    QPushButton* copy_;
    QLabel* analysisNote_;
};

// Adds the panel to the fitting window: into a scroll area of its splitter (object name
// "VerdictSplitter") when it has one, so that every control stays reachable however small the
// window; else into its column of rows, or below what is there, growing the window.
VerdictPanel* attachVerdictPanel(App& app, QWidget& window);

}  // namespace tess::ui
