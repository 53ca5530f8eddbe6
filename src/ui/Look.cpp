#include "Look.h"

#include <QApplication>
#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "Palette.h"

namespace tess::ui {

namespace {

// An icon of the style made when it is first drawn or measured. Its image file would make Qt load
// every image-format plugin, before the first painting, for an arrow that seldom shows.
class DeferredStyleIcon : public QIconEngine {
  public:
    DeferredStyleIcon(const QStyle* style, QStyle::StandardPixmap which)
        : style_(style), which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("tessaline-deferred-style-icon"); }
    QIconEngine* clone() const override {
        auto* copy = new DeferredStyleIcon(style_, which_);
        copy->icon_ = icon_;
        return copy;
    }

  private:
    const QIcon& icon() {
        // The application's style stands in for one replaced since.
        if (!icon_) icon_ = (style_ ? style_.get() : QApplication::style())->standardIcon(which_);
        return *icon_;
    }

    QPointer<const QStyle> style_;
    QStyle::StandardPixmap which_;
    std::optional<QIcon> icon_;
};

// Fusion, whose menu bar makes its overflow arrow's icon as it is made.
class ProgramStyle : public QProxyStyle {
  public:
    explicit ProgramStyle(QStyle* fusion) : QProxyStyle(fusion) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if ((which == SP_ToolBarHorizontalExtensionButton ||
             which == SP_ToolBarVerticalExtensionButton) &&
            !option)
            return QIcon(new DeferredStyleIcon(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

}  // namespace

void ApplyProgramLook() {
    // Qt follows a dark desktop palette by itself where the platform theme gives one; a GTK
    // desktop that only names a dark theme (GTK_THEME=Adwaita:dark) gets Fusion's colours turned
    // dark.
    QApplication::setStyle(new ProgramStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    if (const char* gtk = std::getenv("GTK_THEME");
        gtk && std::string_view(gtk).ends_with(":dark") &&
        QApplication::palette().color(QPalette::Window).lightness() > 128) {
        QApplication::setPalette(DarkPalette());
    }
    QPalette palette = QApplication::palette();
    MakeTextsReadable(palette);
    QApplication::setPalette(palette);
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
}

}  // namespace tess::ui
