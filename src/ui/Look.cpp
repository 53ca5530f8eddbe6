#include "Look.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>
#include <cstdlib>
#include <string_view>

#include "Palette.h"

namespace tess::ui {

void ApplyProgramLook() {
    // Qt follows a dark desktop palette by itself where the platform theme gives one; a GTK
    // desktop that only names a dark theme (GTK_THEME=Adwaita:dark) gets Fusion's colours turned
    // dark.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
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
