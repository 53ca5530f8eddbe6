// The yardstick of bench/startup.py: an empty main window of a given size, in the program's look
// (style, palette, font), that reports its first painting as the program does. With a third
// argument, the window shows that text in a label: the least a window with any text pays (Qt
// loads the system's font configuration for its first text).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstdlib>

#include "Look.h"
#include "StartupProbe.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    tess::ui::ApplyProgramLook();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Empty"));
    if (argc >= 3) window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    if (argc >= 4) window.setCentralWidget(new QLabel(QString::fromLocal8Bit(argv[3])));
    tess::ui::FirstPaintProbe::watch(&window);
    window.show();
    return QApplication::exec();
}
