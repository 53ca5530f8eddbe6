#pragma once
// The verdict under the fitting window's tables: calculated against found with the ±0.4
// criterion, how sure the fit is, the nearest formulas, and the analysis line for the paper.
// A view of verdict::MakeReport; its commands go through App::runCommand.
#include <QWidget>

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

    App& app_;
    verdict::State state_;
    verdict::Report report_;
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
