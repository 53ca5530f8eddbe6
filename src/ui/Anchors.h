#pragma once
// The windows are laid out at fixed places, as described; this layout keeps those places at the
// window's opening size and shares out whatever the user adds by enlarging the window. Each
// widget takes a fraction of the extra width and height as a move (it slides right or down) and
// a fraction as growth (it stretches), so that tables and the plot fill a maximised window while
// the buttons beside and below them keep their distance. On a screen too small for the described
// size (a laptop at 200 %) the same shares run backwards: the tables and the plot give up to half
// of their size, so that the whole window fits.
#include <QLayout>
#include <QVBoxLayout>
#include <vector>

namespace tess::ui {

// The column every window is built on: its client area at the described places, with room for
// rows that other features add above or below it (found by the object name "Rows").
QVBoxLayout* RowsLayout(QWidget* owner);

struct Grow {
    double moveX = 0, growX = 0, moveY = 0, growY = 0;
};

// Common shares: stick to the right or bottom edge, or stretch to it.
inline constexpr Grow kStay{};
inline constexpr Grow kFill{0, 1, 0, 1};
inline constexpr Grow kRight{1, 0, 0, 0};
inline constexpr Grow kBottom{0, 0, 1, 0};
inline constexpr Grow kBottomRight{1, 0, 1, 0};

class AnchorLayout : public QLayout {
  public:
    // designSize: the client area as laid out, in logical pixels.
    AnchorLayout(QWidget* parent, QSize designSize);
    ~AnchorLayout() override;

    // Takes the widget's present geometry (set by place()) as its place at the smallest size.
    void add(QWidget* w, Grow grow);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }
    // The described size (widened where a caption needs more room).
    QSize sizeHint() const override;
    // The smallest size: every stretching widget keeps at least half of its described size.
    QSize minimumSize() const override;
    void setGeometry(const QRect& r) override;

  private:
    struct Entry {
        QLayoutItem* item;
        QRect design;
        Grow grow;
    };
    // How much narrower and lower than sizeHint the layout may become.
    QSize shrink() const;

    std::vector<Entry> items_;
    QSize design_;
};

}  // namespace tess::ui
