// Tessaline: starts in the current directory, where its data files are.
#include <QApplication>
#include <QDir>
#include <clocale>

#include "Binding.h"
#include "core/NumberText.h"
#include "core/TextFile.h"

int main(int argc, char** argv) {
    // A save beyond the file-size limit fails with a message instead of killing the program.
    tess::IgnoreFileSizeSignal();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaline"));
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);

    // Decimals in the tables and data files are written in the user's notation. Take it from the
    // C library's locale (QApplication has set it from the environment), the same source from
    // which ./run converted the per-user data files, so that the two always agree.
    const std::lconv* conv = std::localeconv();
    if (conv && conv->decimal_point && conv->decimal_point[0] && !conv->decimal_point[1])
        tess::formatSettings().DecimalSeparator = conv->decimal_point[0];

    tess::ui::App app(QDir::currentPath().toLocal8Bit().toStdString());
    return QApplication::exec();
}
