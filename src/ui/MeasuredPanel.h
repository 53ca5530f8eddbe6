#pragma once
// The measured-peaks row of the isotope window: Paste Peaks, Open Peaks..., Clear Peaks, the
// tolerance, the score sentence with Copy, what was read, and the per-peak table.
#include <QWidget>

class QMenu;

namespace tess::ui {

class App;

class MeasuredPanel : public QWidget {
  public:
    MeasuredPanel(App& app, QWidget* parent);
    void refresh();
    // File menu entries for Paste Peaks and Open Peaks..., before `before` (or at the end).
    void addActions(QMenu* file, QAction* before);
    void openPeaks();

  private:
    struct Parts;
    App& app_;
    Parts* parts_;
};

}  // namespace tess::ui
