// Tessaline: starts in the current directory, where its data files are.
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QSettings>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <semaphore>
#include <thread>

#include "Binding.h"
#include "Look.h"
#include "StartupProbe.h"
#include "Worksheet.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "core/Version.h"

namespace {

// The icon the desktop shows for the program: the installed one (the icon theme, else the file
// installed beside the program), else the copy built into the program.
QIcon ProgramIcon() {
    const QString id = QStringLiteral("org.tessaline.Tessaline");
    const QString installed = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/../../share/icons/hicolor/256x256/apps/") + id +
                              QStringLiteral(".png");
    QIcon fallback(QFileInfo::exists(installed)
                       ? installed
                       : QStringLiteral(":/icons/") + id + QStringLiteral(".png"));
    return QIcon::fromTheme(id, fallback);
}

}  // namespace

int main(int argc, char** argv) {
    // Asked by the desktop or a user at the terminal: no display needed, nothing else happens.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tessaline %s\n", tess::Version());
        return 0;
    }
    // A save beyond the file-size limit fails with a message instead of killing the program.
    tess::IgnoreFileSizeSignal();
    // The system's font configuration (dozens of XML files, a quarter of the work before the first
    // painting) is read on another core while Qt connects to the display; Qt finds it loaded when
    // it measures the first text. Waited for before any widget is made, so that Qt never reads it
    // a second time beside this thread. Then, while the main window's tables are made (which
    // measure no text), the same thread lists the system's fonts for Qt's font database, under
    // the database's own lock: the first text of the main window finds the list made, or, if it
    // comes first, makes it itself and the thread finds it made.
    std::binary_semaphore configured{0}, applicationMade{0};
    std::jthread fonts([&] {
        FcInit();
        configured.release();
        applicationMade.acquire();
        QFontDatabase::families();
    });
    QApplication qapp(argc, argv);
    applicationMade.release();
    QApplication::setApplicationName(QStringLiteral("Tessaline"));
    QApplication::setOrganizationName(QStringLiteral("Tessaline"));
    QApplication::setApplicationVersion(QString::fromLatin1(tess::Version()));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tessaline.Tessaline"));
    QApplication::setQuitOnLastWindowClosed(false);
    tess::ui::ApplyProgramLook();
    configured.acquire();

    // Decimals in the tables and data files are written in the user's notation. Take it from the
    // C library's locale (QApplication has set it from the environment), the same source from
    // which ./run converted the per-user data files, so that the two always agree.
    const std::lconv* conv = std::localeconv();
    if (conv && conv->decimal_point && conv->decimal_point[0] && !conv->decimal_point[1])
        tess::formatSettings().DecimalSeparator = conv->decimal_point[0];

    // The working directory's bytes exactly as the system has them, whatever their encoding.
    tess::ui::App app(std::filesystem::current_path().string());
    // Once the main window has painted: the program's icon (looking it up in the icon theme takes
    // longer than making the main window), then the other windows.
    app.afterFirstPaint([] { QApplication::setWindowIcon(ProgramIcon()); });
    tess::ui::FirstPaintProbe::watch(app.mainWindow());
    // Window places and sizes from the last run, in the user's configuration folder.
    QSettings settings;
    app.rememberWindows(&settings);
    tess::ui::WorksheetMenu* worksheets = tess::ui::worksheetMenu(app);
    worksheets->rememberRecent(&settings);
    // tessaline FILE.tessaline opens that worksheet at once (a relative name from where it
    // started). The program holds one worksheet: of several files (a file manager passes all it
    // was given), the first is opened and the others are named on standard error.
    if (argc > 1) worksheets->openAtStart(std::filesystem::absolute(argv[1]).string());
    for (int i = 2; i < argc; ++i)
        std::fprintf(stderr, "tessaline: one worksheet at a time; %s is not opened\n", argv[i]);
    const int status = QApplication::exec();
    fonts.join();
    return status;
}
