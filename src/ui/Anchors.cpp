#include "Anchors.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace tess::ui {

AnchorLayout::AnchorLayout(QWidget* parent, QSize designSize)
    : QLayout(parent), design_(designSize) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

AnchorLayout::~AnchorLayout() {
    for (Entry& e : items_) delete e.item;
}

void AnchorLayout::add(QWidget* w, Grow grow) {
    addChildWidget(w);
    items_.push_back({new QWidgetItem(w), w->geometry(), grow});
    invalidate();
    // A window laid out by this layout opens at the described size (smaller only where the
    // screen is).
    if (QWidget* p = parentWidget(); p && p->isWindow())
        p->resize(p->size().expandedTo(sizeHint()));
}

void AnchorLayout::addItem(QLayoutItem* item) { items_.push_back({item, item->geometry(), kStay}); }

QLayoutItem* AnchorLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)].item : nullptr;
}

QLayoutItem* AnchorLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<size_t>(index)].item;
    items_.erase(items_.begin() + index);
    return item;
}

QSize AnchorLayout::sizeHint() const {
    // A widget that grew beyond its place (a button widened to keep its caption whole) widens
    // the described size with it.
    QSize s = design_;
    for (const Entry& e : items_) {
        s.setWidth(std::max(s.width(), e.design.right() + 1));
        s.setHeight(std::max(s.height(), e.design.bottom() + 1));
    }
    return s;
}

QSize AnchorLayout::shrink() const {
    // A widget that stretches by the share g of the extra size shrinks by g times the missing
    // size; it keeps half of its described extent, and never goes below its own smallest size (a
    // panel laid out by a layout of this kind keeps the half of its plot, with the buttons under
    // it in view).
    double dx = 0, dy = 0;
    bool anyX = false, anyY = false;
    for (const Entry& e : items_) {
        const QSize least = e.item->minimumSize();
        if (e.grow.growX > 0) {
            const double d = std::min(e.design.width() / 2.0,
                                      std::max(0.0, 1.0 * (e.design.width() - least.width()))) /
                             e.grow.growX;
            dx = anyX ? std::min(dx, d) : d;
            anyX = true;
        }
        if (e.grow.growY > 0) {
            const double d = std::min(e.design.height() / 2.0,
                                      std::max(0.0, 1.0 * (e.design.height() - least.height()))) /
                             e.grow.growY;
            dy = anyY ? std::min(dy, d) : d;
            anyY = true;
        }
    }
    return QSize(static_cast<int>(dx), static_cast<int>(dy));
}

QSize AnchorLayout::minimumSize() const { return sizeHint() - shrink(); }

void AnchorLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    const QSize full = sizeHint();
    const QSize most = shrink();
    const int dx = std::max(-most.width(), r.width() - full.width());
    const int dy = std::max(-most.height(), r.height() - full.height());
    const auto share = [](double f, int d) { return static_cast<int>(std::lround(f * d)); };
    for (const Entry& e : items_) {
        const QRect& d = e.design;
        e.item->setGeometry(
            QRect(r.x() + d.x() + share(e.grow.moveX, dx), r.y() + d.y() + share(e.grow.moveY, dy),
                  d.width() + share(e.grow.growX, dx), d.height() + share(e.grow.growY, dy)));
    }
}

QVBoxLayout* RowsLayout(QWidget* owner) {
    auto* rows = new QVBoxLayout(owner);
    rows->setObjectName(QStringLiteral("Rows"));
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    return rows;
}

}  // namespace tess::ui
