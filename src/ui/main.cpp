// Tessaline: starts in the current directory, where its data files are.
#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "Binding.h"
#include "Worksheet.h"
#include "core/NumberText.h"
#include "core/TextFile.h"

int main(int argc, char** argv) {
    // A save beyond the file-size limit fails with a message instead of killing the program.
    tess::IgnoreFileSizeSignal();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaline"));
    QApplication::setOrganizationName(QStringLiteral("Tessaline"));
    QApplication::setQuitOnLastWindowClosed(false);
    // One look on every desktop, in the desktop's colours. Qt follows a dark desktop palette
    // by itself where the platform theme gives one; a GTK desktop that only names a dark theme
    // (GTK_THEME=Adwaita:dark) gets Fusion's colours turned dark.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (const char* gtk = std::getenv("GTK_THEME");
        gtk && std::string_view(gtk).ends_with(":dark") &&
        QApplication::palette().color(QPalette::Window).lightness() > 128) {
        QPalette dark;
        const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
        dark.setColor(QPalette::Window, window);
        dark.setColor(QPalette::WindowText, text);
        dark.setColor(QPalette::Base, base);
        dark.setColor(QPalette::AlternateBase, window);
        dark.setColor(QPalette::ToolTipBase, window);
        dark.setColor(QPalette::ToolTipText, text);
        dark.setColor(QPalette::Text, text);
        dark.setColor(QPalette::Button, window);
        dark.setColor(QPalette::ButtonText, text);
        dark.setColor(QPalette::BrightText, Qt::red);
        dark.setColor(QPalette::Link, QColor(80, 160, 255));
        dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
        dark.setColor(QPalette::HighlightedText, Qt::black);
        dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
        QApplication::setPalette(dark);
    }
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);

    // Decimals in the tables and data files are written in the user's notation. Take it from the
    // C library's locale (QApplication has set it from the environment), the same source from
    // which ./run converted the per-user data files, so that the two always agree.
    const std::lconv* conv = std::localeconv();
    if (conv && conv->decimal_point && conv->decimal_point[0] && !conv->decimal_point[1])
        tess::formatSettings().DecimalSeparator = conv->decimal_point[0];

    // The working directory's bytes exactly as the system has them, whatever their encoding.
    tess::ui::App app(std::filesystem::current_path().string());
    // Window places and sizes from the last run, in the user's configuration folder.
    QSettings settings;
    app.rememberWindows(&settings);
    tess::ui::WorksheetMenu* worksheets = tess::ui::worksheetMenu(app);
    worksheets->rememberRecent(&settings);
    // tessaline FILE.tessaline opens that worksheet at once (a relative name from where it
    // started).
    if (argc > 1) worksheets->openAtStart(std::filesystem::absolute(argv[1]).string());
    return QApplication::exec();
}
