#pragma once
// The main window's formula box: type a formula, press Enter or Build; beside it the Hill formula
// and the formula weight of the current composition, both selectable for copying.
#include <QLineEdit>
#include <QWidget>

class QMainWindow;
class QPushButton;
class QLabel;

namespace tess::ui {

class App;

// The box itself: Up and Down recall the formulas built earlier in this run.
class FormulaBox : public QLineEdit {
    Q_OBJECT
  public:
    FormulaBox(App& app, QWidget* parent);

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    App& app_;
};

class FormulaBar : public QWidget {
    Q_OBJECT
  public:
    // `window` is the main window: Ctrl+L anywhere in it focuses the box, and the box has the
    // focus when the window first opens.
    FormulaBar(App& app, QMainWindow& window, QWidget* parent);
    void refresh();

  private:
    // Under the box: a formula error in red with a caret at its place, or the warnings of the
    // last build, or a note that the lines were changed since.
    void showMessage();

    App& app_;
    FormulaBox* box_;
    QPushButton* build_;
    QLineEdit* hill_;
    QLineEdit* weight_;
    QLabel* message_;
};

}  // namespace tess::ui
