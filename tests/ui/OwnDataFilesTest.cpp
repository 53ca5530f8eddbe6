// Every writer of the program, started from its menu as a user meets it, pointed at each of
// Tessaline's own data files (Kestra.ini, the element table, a group file, abundances.txt,
// masses.txt, a link elsewhere to one of them) and at a name of the temporaries' form: none writes,
// each says why, and every file stays as it was. A new writer belongs in this list; the one write
// entry point refuses these targets whatever command calls it, so that it cannot be forgotten.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QMainWindow>
#include <QtTest>
#include <functional>
#include <map>

#include "Binding.h"
#include "ExportDialogs.h"
#include "LibrarySession.h"
#include "Worksheet.h"
#include "core/NumberText.h"
#include "core/TemporaryName.h"
#include "core/TextFile.h"
#include "isotopes/Plot.h"

using namespace tess;

namespace {

struct Writer {
    const char* name;
    // Runs the command with the dialogs answered: the file chosen is `path`, an "already exists"
    // question is answered Replace.
    std::function<void(ui::App& app, const std::string& path)> write;
};

void trigger(QWidget* window, const char* action) {
    auto* a = window->findChild<QAction*>(QString::fromLatin1(action));
    QVERIFY2(a, action);
    a->trigger();
}

std::vector<Writer> writers() {
    auto patternSave = [](const char* action) {
        return [action](ui::App& app, const std::string& path) {
            app.platform.saveNameHook = [path] { return std::optional<std::string>(path); };
            app.platform.askHook = [](const std::string&, const std::vector<std::string>&) {
                return 0;
            };
            trigger(app.window(11), action);
        };
    };
    auto picture = [](ui::PictureRequest::Format format) {
        return [format](ui::App& app, const std::string& path) {
            ui::exportHooks().picture = [path, format] {
                return std::optional<ui::PictureRequest>(ui::PictureRequest{path, format, 600, 96});
            };
            trigger(app.window(11), "ExportPicture");
        };
    };
    return {
        {"Save Normal", patternSave("Save Normal")},
        {"Save Special", patternSave("Save Special")},
        {"worksheet Save As",
         [](ui::App& app, const std::string& path) {
             ui::worksheetMenu(app)->saveNameHook = [path](const std::string&) {
                 return std::optional<std::string>(path);
             };
             trigger(app.mainWindow(), "SaveAs");
         }},
        {"Export Table",
         [](ui::App& app, const std::string& path) {
             ui::exportHooks().table = [path] {
                 return std::optional<ui::TableRequest>(ui::TableRequest{path});
             };
             trigger(app.window(11), "ExportTable");
         }},
        {"Export Picture, PNG", picture(ui::PictureRequest::Png)},
        {"Export Picture, SVG", picture(ui::PictureRequest::Svg)},
        // The entry point every command writes through, called as a new command would.
        {"the one write entry point",
         [](ui::App& app, const std::string& path) {
             app.runCommand([&] { ReplaceFile(path, "a new writer's bytes\r\n"); });
         }},
    };
}

struct Target {
    const char* name;
    // The path chosen, made ready in the data folder `data` (and the folder `other`).
    std::function<std::string(const testing::TempDir& data, const testing::TempDir& other)> make;
    const char* refusal;  // part of the message; nullptr: the file is written
};

void makeLink(const std::string& to, const std::string& at) {
    QVERIFY(::symlink(to.c_str(), at.c_str()) == 0);
}

std::vector<Target> targets() {
    return {
        {"Kestra.ini", [](const auto& d, const auto&) { return d.file("Kestra.ini"); },
         "one of Tessaline's own data files"},
        {"the element table", [](const auto& d, const auto&) { return d.file("elems.txt"); },
         "one of Tessaline's own data files"},
        {"a group file", [](const auto& d, const auto&) { return d.file("ligands.txt"); },
         "one of Tessaline's own data files"},
        {"abundances.txt", [](const auto& d, const auto&) { return d.file("abundances.txt"); },
         "one of Tessaline's own data files"},
        {"masses.txt", [](const auto& d, const auto&) { return d.file("masses.txt"); },
         "one of Tessaline's own data files"},
        {"a link elsewhere to a group file",
         [](const auto& d, const auto& o) {
             makeLink(d.file("solvents.txt"), o.file("mine.csv"));
             return o.file("mine.csv");
         },
         "one of Tessaline's own data files"},
        {"a link elsewhere to abundances.txt",
         [](const auto& d, const auto& o) {
             makeLink(d.file("abundances.txt"), o.file("iso.png"));
             return o.file("iso.png");
         },
         "one of Tessaline's own data files"},
        {"a name of the temporaries' form",
         [](const auto&, const auto& o) { return o.file(TemporaryNameStem() + "ABCDEF.tmp"); },
         "the names Tessaline gives its temporary files"},
        {"a file of the user's (written)",
         [](const auto&, const auto& o) { return o.file("result.out"); }, nullptr},
    };
}

std::map<std::string, std::string> contents(const testing::TempDir& dir) {
    std::map<std::string, std::string> all;
    for (const std::string& name : dir.list()) {
        struct stat st;
        if (::lstat(dir.file(name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            all[name] = dir.read(name);
        else
            all[name] = "(not a plain file)";
    }
    return all;
}

class OwnDataFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        formatSettings().DecimalSeparator = '.';
        ui::exportHooks() = {};
    }

    void noWriterWritesOverTheDataFiles() {
        for (const Writer& w : writers()) {
            testing::LibrarySession s([](const testing::TempDir& d) {
                d.write("abundances.txt", "1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t99\t1\tC\r\n");
                d.write("masses.txt", "1\t1.007825031898\tH\r\n");
            });
            // A drawn pattern, for the commands that save or export one.
            ui::App& app = s.app;
            app.runCommand([&] {
                TForm11& f = app.ws.Form11;
                f.mz = 71;
                f.lz = 4;
                f.mc.assign(84, 0.0);
                f.mc[71] = 100.0;
                f.mc[73] = 200.0 / 3;
                f.wcal = 72.0;
                app.ws.fw = 71.0;
                f.Formula.Text = "Cl2";
                form11::Spectrum1Click(app.ws);
                f.Window.Show();
            });
            for (const Target& t : targets()) {
                const std::string where = std::string(w.name) + " onto " + t.name;
                testing::TempDir other;
                const std::string path = t.make(s.dir, other);
                const auto dataBefore = contents(s.dir);
                const auto otherBefore = contents(other);
                s.messages.clear();

                w.write(app, path);

                const std::string shown = s.messages.empty() ? "" : s.messages.back();
                if (t.refusal) {
                    QVERIFY2(shown.find(t.refusal) != std::string::npos,
                             (where + ": " + shown).c_str());
                    QVERIFY2(contents(s.dir) == dataBefore, where.c_str());
                    QVERIFY2(contents(other) == otherBefore, where.c_str());
                } else {
                    QVERIFY2(s.messages.empty(), (where + ": " + shown).c_str());
                    QVERIFY2(!other.read("result.out").empty(), where.c_str());
                    QVERIFY2(contents(s.dir) == dataBefore, where.c_str());
                }
            }
        }
    }
};

}  // namespace

QTEST_MAIN(OwnDataFilesTest)
#include "OwnDataFilesTest.moc"
