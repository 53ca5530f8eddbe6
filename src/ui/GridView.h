#pragma once
// A string grid: a QTableView over a CellGrid (or any GridSource), with the original grid's
// event order. A fixed header row (and column) is drawn in header style and cannot be selected.
#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <vector>

#include "core/CellGrid.h"

namespace tess::ui {

class CellGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    CellGridModel(const GridSource& grid, int fixedRows, int fixedCols, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Brings the view up to date with the grid: a reset when the size changed, else one
    // dataChanged when anything was written since the last refresh. True when the view changed.
    bool refresh();

    int fixedRows() const { return fixedRows_; }
    int fixedCols() const { return fixedCols_; }
    // A grey text shown in the empty cells of one grid row (a header the grid itself leaves
    // empty, such as the sign convention of a deviation table); the grid's cells stay as they are.
    void setRowHint(int gridRow, QString text) {
        hintRow_ = gridRow;
        hint_ = std::move(text);
    }

    // Short labels for the header cells the table leaves empty, by grid column; a table without a
    // header row shows them in a header of the view's own (the grid keeps no such row).
    using Labels = std::function<QString(int gridCol)>;
    void setColumnLabels(Labels labels);

  private:
    int hintRow_ = -1;
    QString hint_;
    const GridSource& grid_;
    Labels labels_;
    int fixedRows_, fixedCols_;
    int rows_ = 0, cols_ = 0;
    unsigned long long revision_ = ~0ULL;
};

class GridView : public QTableView {
    Q_OBJECT
  public:
    // widths: design column widths in layout units; columns beyond them take defaultWidth.
    GridView(const GridSource& grid, QWidget* parent, int fixedRows, int fixedCols,
             std::vector<int> widths, int defaultWidth = 64, int rowHeight = 24);

    void refresh();
    CellGridModel* gridModel() const { return model_; }
    // Widens columns whose texts do not fit (4.002602, a fitted Scale 6.027265); for the small
    // tables only, since it reads every row.
    void setFitContents(bool on) { fitContents_ = on; }
    // See CellGridModel::setColumnLabels.
    void setColumnLabels(CellGridModel::Labels labels);
    // Shows (col, row), in grid coordinates, as the selected cell; for windows whose model holds
    // the selection and may move it (Add_Fragment selects the new line).
    void setSelected(int col, int row) {
        selCol_ = col;
        selRow_ = row;
        showSelection();
    }

  signals:
    // Grid coordinates (fixed rows and columns counted), in this order for one mouse click:
    void selectCell(int col, int row);
    void mouseDown(int screenX,
                   int screenY);  // window's outer left/top + table offset + press point
    void clicked();
    void doubleClicked();

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // The table with the keyboard focus shows it: a frame in the highlight colour.
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // A table hidden when its texts changed fits its columns when it shows.
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    void applyWidths();
    void fitWidths();
    void showSelection();
    void noteCell(const QModelIndex& idx);

    CellGridModel* model_;
    std::vector<int> widths_;
    int defaultWidth_;
    int selCol_ = -1, selRow_ = -1;  // grid coordinates of the selected cell
    bool pressed_ = false;
    int appliedCols_ = -1;
    bool fitContents_ = false;
    // The texts changed since the columns were last fitted to them.
    bool widthsStale_ = true;
};

}  // namespace tess::ui
