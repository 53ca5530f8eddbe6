#pragma once
// The HRMS row of the isotope window, below its panels: the ion (ESI notation around the main
// window's formula, with the common adducts to pick), the found m/z and the tolerance, the
// ionisation method, the label choice of the plot, and what follows from them: the monoisotopic,
// most abundant and average m/z, the error of the found value with its verdict, and the HRMS
// sentence with Copy.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tess::ui {

class App;

class HrmsPanel : public QWidget {
  public:
    HrmsPanel(App& app, QWidget* parent);
    // Shows the last calculation's exact masses against the boxes as they are.
    void refresh();

  private:
    void calculate();

    App& app_;
    QComboBox* ion_;
    QLineEdit* found_;
    QLineEdit* tolerance_;
    QComboBox* method_;
    QCheckBox* exactLabels_;
    QCheckBox* keepSolvent_;
    QLabel* masses_;
    QLabel* verdict_;
    QLineEdit* line_;
    QPushButton* copy_;
};

}  // namespace tess::ui
