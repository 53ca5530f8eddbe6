#include "GridView.h"

#include <QColor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <array>
#include <limits>

#include "Binding.h"
#include "Palette.h"
#include "Text.h"

namespace tess::ui {

CellGridModel::CellGridModel(const GridSource& grid, int fixedRows, int fixedCols, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), fixedRows_(fixedRows), fixedCols_(fixedCols) {
    rows_ = std::max(0, grid_.rowCount() - fixedRows_);
    cols_ = std::max(0, grid_.colCount() - fixedCols_);
    revision_ = grid_.revision();
}

void CellGridModel::setColumnLabels(Labels labels) {
    labels_ = std::move(labels);
    if (cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

void GridView::setColumnLabels(CellGridModel::Labels labels) {
    model_->setColumnLabels(std::move(labels));
    horizontalHeader()->setVisible(true);
    widthsStale_ = true;
}

int CellGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}
int CellGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols_;
}

QVariant CellGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= cols_) return {};
    const int row = index.row() + fixedRows_;
    const bool hinted = row == hintRow_ && grid_.text(index.column() + fixedCols_, row).empty();
    // A hint is grey, light enough to tell from the cells' own texts and dark (or, in a dark
    // palette, light) enough to read.
    if (role == Qt::ForegroundRole && hinted)
        return ReadableOn(QColor(0x60, 0x60, 0x60),
                          QGuiApplication::palette().color(QPalette::Base));
    if (role != Qt::DisplayRole) return {};
    if (hinted) return hint_;
    return toQt(grid_.text(index.column() + fixedCols_, row));
}

QVariant CellGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0) return {};
    if (orientation == Qt::Horizontal) {
        if (section >= cols_) return {};
        const QString text = fixedRows_ > 0 ? toQt(grid_.text(section + fixedCols_, 0)) : QString();
        if (text.isEmpty() && labels_) return labels_(section + fixedCols_);
        return text;
    }
    if (fixedCols_ == 0 || section >= rows_) return {};
    return toQt(grid_.text(0, section + fixedRows_));
}

Qt::ItemFlags CellGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool CellGridModel::refresh() {
    const int rows = std::max(0, grid_.rowCount() - fixedRows_);
    const int cols = std::max(0, grid_.colCount() - fixedCols_);
    if (rows != rows_ || cols != cols_) {
        beginResetModel();
        rows_ = rows;
        cols_ = cols;
        revision_ = grid_.revision();
        endResetModel();
        return true;
    }
    if (grid_.revision() == revision_) return false;
    revision_ = grid_.revision();
    if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    if ((fixedRows_ > 0 || labels_) && cols_ > 0)
        emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
    if (fixedCols_ > 0 && rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    return true;
}

namespace {

// The header row of a grid. Its height is fixed, and a table reserves exactly the fixed height of
// its header, whatever height the header's size hint asks for; QHeaderView would still measure the
// texts of up to 200 sections for the hint every time the table lays itself out, in a bold face
// that the first painting never needs. Here the hint is what the table gives it: its fixed height,
// and all its sections side by side.
class GridHeader : public QHeaderView {
  public:
    explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    QSize sizeHint() const override {
        if (minimumHeight() != maximumHeight()) return QHeaderView::sizeHint();
        return QSize(length(), maximumHeight());
    }
};

}  // namespace

GridView::GridView(const GridSource& grid, QWidget* parent, int fixedRows, int fixedCols,
                   std::vector<int> widths, int defaultWidth, int rowHeight)
    : QTableView(parent),
      model_(new CellGridModel(grid, fixedRows, fixedCols, this)),
      widths_(std::move(widths)),
      defaultWidth_(defaultWidth) {
    setHorizontalHeader(new GridHeader(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    // Tab leaves the table for the next control; the arrows move within it.
    setTabKeyNavigation(false);
    // The headers take their shape before the model's sections arrive, so that the table lays
    // itself out once, for the headers it shows.
    horizontalHeader()->setVisible(fixedRows > 0);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(L(8));
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setVisible(fixedCols > 0);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setHighlightSections(false);
    // Uniform rows let a table of a hundred thousand rows open at once.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(L(8));
    verticalHeader()->setDefaultSectionSize(L(rowHeight));
    horizontalHeader()->setFixedHeight(L(rowHeight));
    if (fixedCols > 0 && !widths_.empty()) verticalHeader()->setFixedWidth(L(widths_[0]));
    setModel(model_);
    applyWidths();
}

void GridView::applyWidths() {
    const int fixedCols = model_->fixedCols();
    const int cols = model_->columnCount();
    if (cols == appliedCols_) return;
    appliedCols_ = cols;
    for (int c = 0; c < cols; ++c) {
        const size_t design = static_cast<size_t>(c + fixedCols);
        setColumnWidth(c, L(design < widths_.size() ? widths_[design] : defaultWidth_));
    }
}

void GridView::refresh() {
    if (model_->refresh()) widthsStale_ = true;
    applyWidths();
    // Measuring every text of a table costs more than the rest of a command: only after a change,
    // and only once the table shows.
    if (widthsStale_) fitWidths();
    showSelection();
}

void GridView::showEvent(QShowEvent* e) {
    QTableView::showEvent(e);
    if (widthsStale_) fitWidths();
}

void GridView::changeEvent(QEvent* e) {
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        widthsStale_ = true;
        if (isVisible()) fitWidths();
    }
}

namespace {

// Upper bounds of texts' widths in one font, from the advances of their characters: a text that
// fits a column by this bound fits it as Qt lays it out. Only printable ASCII is bounded, and each
// character's advance is asked once.
class WidthBound {
  public:
    explicit WidthBound(const QFont& font) : metrics_(font) {}

    // At least the width of `text` as Qt lays it out in the font, or infinity for a text with
    // other characters. Kerning and rounding take less than the slack of a pixel per four
    // characters and one more.
    qreal of(const QString& text) {
        qreal sum = 1 + text.size() / 4.0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u < 0x20 || u > 0x7e) return std::numeric_limits<qreal>::infinity();
            qreal& w = advance_[u - 0x20];
            if (w < 0) w = metrics_.horizontalAdvance(ch);
            sum += w;
        }
        return sum;
    }

  private:
    QFontMetricsF metrics_;
    std::array<qreal, 0x7f - 0x20> advance_ = filled(-1);
    static std::array<qreal, 0x7f - 0x20> filled(qreal v) {
        std::array<qreal, 0x7f - 0x20> a;
        a.fill(v);
        return a;
    }
};

}  // namespace

void GridView::fitWidths() {
    if (!fitContents_) return;
    if (!isVisible()) return;
    widthsStale_ = false;
    const int fixedCols = model_->fixedCols();
    const int rows = model_->rowCount();
    // What the style adds around a cell's text (its focus frame's margins and the grid line) and
    // around a header's (its margins, on both sides), counted generously.
    const QStyle* st = style();
    const int cellFrame =
        2 * (st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    const int headerFrame =
        2 * st->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 1;
    // Headers are measured in bold (QHeaderView::sectionSizeFromContents).
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    WidthBound cellBound(font()), headerBound(bold);
    // Measuring the texts the way Qt lays them out costs far more than the rest of a command; a
    // column whose texts all fit its design width by the bound keeps that width unmeasured. A long
    // table is measured by Qt, which looks only at the rows in view.
    const auto fitsByBound = [&](int c, int base) {
        if (rows > 200) return false;
        const QString head = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (headerBound.of(head) + headerFrame > base) return false;
        for (int r = 0; r < rows; ++r) {
            const QString text = model_->data(model_->index(r, c), Qt::DisplayRole).toString();
            if (cellBound.of(text) + cellFrame > base) return false;
        }
        return true;
    };
    for (int c = 0; c < model_->columnCount(); ++c) {
        const size_t design = static_cast<size_t>(c + fixedCols);
        const int base = L(design < widths_.size() ? widths_[design] : defaultWidth_);
        const int width = fitsByBound(c, base)
                              ? base
                              : std::max(base, std::max(sizeHintForColumn(c),
                                                        horizontalHeader()->sectionSizeHint(c)));
        if (columnWidth(c) != width) setColumnWidth(c, width);
    }
}

void GridView::noteCell(const QModelIndex& idx) {
    const QRect r = visualRect(idx);
    if (r.isValid()) noteClicked(QRect(viewport()->mapToGlobal(r.topLeft()), r.size()));
}

void GridView::showSelection() {
    const QModelIndex idx =
        model_->index(selRow_ - model_->fixedRows(), selCol_ - model_->fixedCols());
    if (idx.isValid()) {
        if (currentIndex() != idx) {
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
        }
    } else if (currentIndex().isValid()) {
        selectionModel()->clear();
    }
}

void GridView::paintEvent(QPaintEvent* e) {
    QTableView::paintEvent(e);
    if (!hasFocus()) return;
    QPainter p(viewport());
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), L(2) < 2 ? 2 : L(2));
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const int inset = pen.width() / 2;
    p.drawRect(viewport()->rect().adjusted(inset, inset, -inset - 1, -inset - 1));
}

void GridView::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    viewport()->update();
}

void GridView::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    viewport()->update();
}

void GridView::mousePressEvent(QMouseEvent* e) {
    const QModelIndex idx = indexAt(e->position().toPoint());
    pressed_ = false;
    if (e->button() != Qt::LeftButton || !idx.isValid()) {
        QTableView::mousePressEvent(e);
        return;
    }
    pressed_ = true;
    noteCell(idx);
    selCol_ = idx.column() + model_->fixedCols();
    selRow_ = idx.row() + model_->fixedRows();
    showSelection();
    emit selectCell(selCol_, selRow_);
    // The press point measured from the table's own top-left corner, headers included.
    const QPoint inTable = viewport()->mapTo(this, e->position().toPoint());
    QWidget* win = window();
    const QPoint inWindow = mapTo(win, QPoint(0, 0));
    const QPoint outer = win->frameGeometry().topLeft();
    emit mouseDown(outer.x() + inWindow.x() + inTable.x(), outer.y() + inWindow.y() + inTable.y());
}

void GridView::mouseReleaseEvent(QMouseEvent* e) {
    if (pressed_ && e->button() == Qt::LeftButton) {
        pressed_ = false;
        emit clicked();
        return;
    }
    QTableView::mouseReleaseEvent(e);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* e) {
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && idx.isValid()) {
        pressed_ = false;
        emit doubleClicked();
        return;
    }
    QTableView::mouseDoubleClickEvent(e);
}

void GridView::mouseMoveEvent(QMouseEvent* e) {
    // Dragging would move the highlight away from the selected cell without a select event.
    if (e->buttons() & Qt::LeftButton) return;
    QTableView::mouseMoveEvent(e);
}

void GridView::keyPressEvent(QKeyEvent* e) {
    // Enter does what a double click does, after the click of its first press.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        const QModelIndex idx = currentIndex();
        const int col = idx.column() + model_->fixedCols(), row = idx.row() + model_->fixedRows();
        noteCell(idx);
        if (col != selCol_ || row != selRow_) {
            selCol_ = col;
            selRow_ = row;
            showSelection();
            emit selectCell(col, row);
        }
        emit clicked();
        emit doubleClicked();
        return;
    }
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(e);
    const QModelIndex after = currentIndex();
    if (after.isValid() && after != before) {
        selCol_ = after.column() + model_->fixedCols();
        selRow_ = after.row() + model_->fixedRows();
        noteCell(after);
        // Moving the selection with the keyboard counts as a click, as with the mouse.
        emit selectCell(selCol_, selRow_);
        emit clicked();
    }
}

}  // namespace tess::ui
