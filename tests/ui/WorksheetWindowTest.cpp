// Worksheets through the main window's File menu, as a chemist uses them: the worked example
// (C6H6 x 1 + H2O x 0.5 with C 12.011, H 1.008, O 15.999; 10 % found for the water) is saved,
// changed, and opened again; the title names the worksheet and marks unsaved changes, and
// replacing or leaving unsaved work asks first.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QtTest>

#include "Binding.h"
#include "GridClicks.h"
#include "GridView.h"
#include "Locale.h"
#include "Recording.h"
#include "Worksheet.h"
#include "composition/Calculate.h"
#include "composition/Editing.h"
#include "fitting/Fitting.h"

using namespace tess;
using tess::ui::GridView;
using Keep = tess::WorksheetDialogs::Keep;

namespace {

void writeDataSet(const testing::TempDir& dir) {
    dir.write("Kestra.ini", "elems.txt\r\nsolvents.txt\r\n");
    dir.write("elems.txt", "Symbol\tC\tH\tO\r\nWeight\t12.011\t1.008\t15.999\r\n");
    dir.write("solvents.txt", "6\t6\t0\tbenzene\r\n0\t2\t1\twater\r\n");
}

// The two lines as the library's OK leaves them, calculated; then Found_Matching and 10 % found
// for the water, which is marked "Selected".
void buildWorkedExample(ui::App& app) {
    app.runCommand([&] {
        LazyLoadGuard(app.ws);
        TForm1& f = app.ws.Form1;
        f.StringGrid1.SetRowCount(3);
        f.StringGrid3.SetRowCount(3);
        const char* lines[2][5] = {{"1", "C6H6", "benzene", "1", "1"},
                                   {"0.5", "H2O", "water", "1", "2"}};
        const char* counts[2][3] = {{"6", "6", "0"}, {"0", "2", "1"}};
        for (int r = 1; r <= 2; ++r) {
            for (int c = 0; c < 5; ++c) f.StringGrid1.SetCell(c, r, lines[r - 1][c]);
            for (int k = 1; k <= 3; ++k) f.StringGrid3.SetCell(k, r, counts[r - 1][k - 1]);
        }
        form1::Calculate1Click(app.ws);
        form1::FoundMatching1Click(app.ws);
        app.ws.Form8.StringGrid1.SetCell(0, 2, "Selected");
        app.ws.Form8.StringGrid1.SetCell(4, 2, "10");
    });
}

QAction* fileAction(ui::App& app, const char* name) {
    return app.window(1)->findChild<QAction*>(QString::fromLatin1(name));
}

}  // namespace

class WorksheetWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { tess::testing::UsePointDecimals(); }

    void saveThenOpenThroughTheMenu() {
        testing::TempDir dir;
        writeDataSet(dir);
        ui::App app(dir.path());
        ui::WorksheetMenu* menu = ui::worksheetMenu(app);
        QVERIFY(menu);
        std::vector<std::string> messages, asked;
        app.platform.messageHook = [&](const std::string& m) { messages.push_back(m); };
        QWidget* main = app.window(1);
        QCOMPARE(main->windowTitle(), QStringLiteral("Tessaline 2026"));

        buildWorkedExample(app);
        QCOMPARE(main->windowTitle(), QStringLiteral("*Untitled - Tessaline 2026"));

        // The first Save asks for a name, as Save As does.
        const std::string path = dir.file("benzene water.tessaline");
        menu->saveNameHook = [&](const std::string& current) {
            asked.push_back("save as " + current);
            return std::optional<std::string>(path);
        };
        fileAction(app, "Save")->trigger();
        QCOMPARE(asked, (std::vector<std::string>{"save as "}));
        QVERIFY2(messages.empty(), messages.empty() ? "" : messages.front().c_str());
        QVERIFY(dir.exists("benzene water.tessaline"));
        QCOMPARE(main->windowTitle(), QStringLiteral("benzene water.tessaline - Tessaline 2026"));

        // A second Save writes the same file without asking.
        fileAction(app, "Save")->trigger();
        QCOMPARE(asked.size(), size_t(1));

        // The Scale of the water changed through the amount dialog: the title marks it.
        auto* grid = main->findChild<GridView*>(QStringLiteral("StringGrid1"));
        testing::clickCell(grid, 1, 0);
        QVERIFY(app.window(2)->isVisible());
        app.runCommand([&] {
            app.ws.Form2.Edit1.Text = "2";
            form2::OK1Click(app.ws);
        });
        QCOMPARE(testing::cellText(grid, 1, 0), QStringLiteral("2"));
        QCOMPARE(main->windowTitle(), QStringLiteral("*benzene water.tessaline - Tessaline 2026"));

        // Open with unsaved changes asks first; Cancel keeps everything.
        int opens = 0;
        menu->openNameHook = [&] {
            ++opens;
            return std::optional<std::string>(path);
        };
        std::vector<Keep> answers = {Keep::Cancel, Keep::Discard};
        menu->keepChangesHook = [&](const std::string& name) {
            asked.push_back("keep " + name);
            const Keep k = answers.front();
            answers.erase(answers.begin());
            return k;
        };
        fileAction(app, "Open")->trigger();
        QCOMPARE(opens, 0);
        QCOMPARE(testing::cellText(grid, 1, 0), QStringLiteral("2"));

        // Discard: the saved worksheet comes back, recalculated, with its fitting window.
        app.ws.Form8.Window.Hide();
        app.refreshAll();
        fileAction(app, "Open")->trigger();
        QCOMPARE(asked.back(), std::string("keep benzene water.tessaline"));
        QCOMPARE(opens, 1);
        QVERIFY2(messages.empty(), messages.empty() ? "" : messages.front().c_str());
        QCOMPARE(testing::cellText(grid, 1, 0), QStringLiteral("0.5"));
        QCOMPARE(app.ws.Form1.Weight.Text, std::string("87.1215"));
        QCOMPARE(main->windowTitle(), QStringLiteral("benzene water.tessaline - Tessaline 2026"));
        QVERIFY(app.window(8)->isVisible());
        auto* units = app.window(8)->findChild<GridView*>(QStringLiteral("StringGrid1"));
        QVERIFY(units);
        QCOMPARE(testing::cellText(units, 2, 0), QStringLiteral("Selected"));
        QCOMPARE(testing::cellText(units, 2, 4), QStringLiteral("10"));
        QCOMPARE(testing::cellText(units, 2, 3), QStringLiteral("10.3390093145779"));

        // Open Recent lists it once.
        auto* recent = main->findChild<QMenu*>(QStringLiteral("OpenRecent"));
        QVERIFY(recent);
        QCOMPARE(recent->actions().size(), 1);
        QVERIFY(
            recent->actions().front()->text().contains(QStringLiteral("benzene water.tessaline")));
    }

    void leavingUnsavedWorkAsksAndCancelKeepsTheProgram() {
        testing::TempDir dir;
        writeDataSet(dir);
        ui::App app(dir.path());
        ui::WorksheetMenu* menu = ui::worksheetMenu(app);
        buildWorkedExample(app);
        int asked = 0;
        menu->keepChangesHook = [&](const std::string&) {
            ++asked;
            return Keep::Cancel;
        };
        QVERIFY(app.canClose);
        QVERIFY(!app.canClose());
        QCOMPARE(asked, 1);

        // Save answered with a name: saved, then the program may end.
        menu->keepChangesHook = [&](const std::string&) { return Keep::Save; };
        menu->saveNameHook = [&](const std::string&) {
            return std::optional<std::string>(dir.file("w.tessaline"));
        };
        QVERIFY(app.canClose());
        QVERIFY(dir.exists("w.tessaline"));

        // Nothing unsaved: no question.
        menu->keepChangesHook = [&](const std::string&) {
            ++asked;
            return Keep::Cancel;
        };
        QVERIFY(app.canClose());
        QCOMPARE(asked, 1);
    }
};

QTEST_MAIN(WorksheetWindowTest)
#include "WorksheetWindowTest.moc"
