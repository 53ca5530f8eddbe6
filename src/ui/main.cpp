// Tessaline: starts in the current directory, where its data files are.
#include <QApplication>
#include <QDir>
#include <QLocale>

#include "Binding.h"
#include "core/NumberText.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaline"));
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);

    // Decimals in the tables and data files are written in the user's notation.
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point[0].unicode() < 128) tess::formatSettings().DecimalSeparator = point[0].toLatin1();

    tess::ui::App app(QDir::currentPath().toLocal8Bit().toStdString());
    return QApplication::exec();
}
