// The formula box on the main window, used as a new user would: typing a formula and pressing
// Enter, the read-outs, a mistyped formula, recalling earlier formulas, Ctrl+L, and the described
// components left where they were.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "Binding.h"
#include "GridClicks.h"
#include "GridView.h"
#include "Locale.h"
#include "Palette.h"
#include "Recording.h"
#include "composition/Calculate.h"
#include "core/NumberText.h"

using namespace tess;
using tess::testing::cellText;
using tess::ui::GridView;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A scratch copy of the shipped data set.
void copyDataSet(const testing::TempDir& dir) {
    for (const char* name : {"Kestra.ini", "elems.txt", "metals.txt", "ligands.txt",
                             "counterions.txt", "solvents.txt", "abundances.txt"})
        dir.write(name, readFile(std::string(TESSALINE_DATAFILES_DIR) + "/" + name));
}

template <class T>
T* child(ui::App& app, const char* name) {
    T* w = app.window(1)->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no %s", name);
    return w;
}

}  // namespace

class FormulaBarTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { tess::testing::UsePointDecimals(); }

    void typingAFormulaBuildsItsLines_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("enter");  // Enter, or the Build button
        QTest::newRow("middle dot, Enter") << QStringLiteral("[Ru(bpy)3]Cl2·6H2O") << true;
        QTest::newRow("full stop, Build") << QStringLiteral("[Ru(bpy)3]Cl2.6H2O") << false;
    }
    void typingAFormulaBuildsItsLines() {
        QFETCH(QString, formula);
        QFETCH(bool, enter);
        testing::TempDir dir;
        copyDataSet(dir);
        ui::App app(dir.path());
        std::vector<std::string> messages;
        app.platform.messageHook = [&](const std::string& m) { messages.push_back(m); };
        auto* box = child<QLineEdit>(app, "FormulaBox");
        // The box has the focus when the main window opens.
        QCOMPARE(app.window(1)->focusWidget(), box);

        QTest::keyClicks(box, formula);
        if (enter)
            QTest::keyClick(box, Qt::Key_Return);
        else
            QTest::mouseClick(child<QPushButton>(app, "Build"), Qt::LeftButton);
        QVERIFY2(messages.empty(), messages.empty() ? "" : messages.front().c_str());

        auto* grid = child<GridView>(app, "StringGrid1");
        QCOMPARE(grid->model()->rowCount(), 4);
        const char* names[] = {"Ru", "bpy", "Cl", "water"};
        const char* scales[] = {"1", "3", "2", "6"};
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(cellText(grid, r, 2), QString::fromLatin1(names[r]));
            QCOMPARE(cellText(grid, r, 0), QString::fromLatin1(scales[r]));
        }
        auto* hill = child<QLineEdit>(app, "HillFormula");
        auto* weight = child<QLineEdit>(app, "FormulaWeight");
        QCOMPARE(hill->text(), QStringLiteral("C30H36Cl2N6O6Ru"));
        QCOMPARE(weight->text(), QStringLiteral("748.62 g/mol"));
        QVERIFY(hill->isReadOnly() && weight->isReadOnly());
        QCOMPARE(child<QLineEdit>(app, "Weight")->text().left(7), QStringLiteral("748.624"));
        // The read-outs follow every calculation, also one that does not come from the box.
        app.runCommand([&] {
            app.ws.Form1.StringGrid1.SetCell(0, 4, "5");
            form1::Calculate1Click(app.ws);
        });
        QCOMPARE(hill->text(), QStringLiteral("C30H34Cl2N6O5Ru"));
        QCOMPARE(weight->text(), QStringLiteral("730.61 g/mol"));
    }

    void aMistypedFormulaSaysWhereAndKeepsTheLines() {
        testing::TempDir dir;
        copyDataSet(dir);
        ui::App app(dir.path());
        std::vector<std::string> messages;
        app.platform.messageHook = [&](const std::string& m) { messages.push_back(m); };
        auto* box = child<QLineEdit>(app, "FormulaBox");
        QTest::keyClicks(box, QStringLiteral("CuSO4·5H2O"));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(messages.empty());
        auto* grid = child<GridView>(app, "StringGrid1");
        QCOMPARE(grid->model()->rowCount(), 4);

        box->clear();
        QTest::keyClicks(box, QStringLiteral("CuSO4·Xy"));
        QTest::keyClick(box, Qt::Key_Return);
        // No dialog: the error is under the box, in red, with a caret under the place.
        QVERIFY(messages.empty());
        auto* message = child<QLabel>(app, "FormulaMessage");
        QVERIFY(message->isVisible());
        QVERIFY(message->text().contains(
            QStringLiteral("Unknown element or fragment 'Xy' at position 7")));
        QVERIFY(message->text().contains(QStringLiteral("CuSO4·Xy\n      ^")));
        QVERIFY(message->text().contains(QStringLiteral("color:#c00000")));
        QCOMPARE(box->selectedText(), QStringLiteral("X"));
        QCOMPARE(grid->model()->rowCount(), 4);
        QCOMPARE(cellText(grid, 3, 2), QStringLiteral("water"));
        QCOMPARE(child<QLineEdit>(app, "HillFormula")->text(), QStringLiteral("CuH10O9S"));
        QCOMPARE(box->text(), QStringLiteral("CuSO4·Xy"));  // kept, to be mended
        // Mending it clears the error.
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Backspace);
        QVERIFY(!message->isVisible());
    }

    // Warnings of the build under the box; after the lines are changed by hand the box's text is
    // greyed and a note says the lines changed.
    void warningsAndLinesChangedByHand() {
        testing::TempDir dir;
        copyDataSet(dir);
        ui::App app(dir.path());
        std::vector<std::string> messages;
        app.platform.messageHook = [&](const std::string& m) { messages.push_back(m); };
        auto* box = child<QLineEdit>(app, "FormulaBox");
        auto* message = child<QLabel>(app, "FormulaMessage");
        QTest::keyClicks(box, QStringLiteral("CuSO4·nH2O"));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(messages.empty());
        QVERIFY(message->isVisible());
        QVERIFY(message->text().contains(QStringLiteral("marked Selected")));
        QCOMPARE(app.ws.Form8.StringGrid1.Cell(0, 4), std::string("Selected"));
        QVERIFY(box->styleSheet().isEmpty());

        app.runCommand([&] {
            app.ws.Form1.StringGrid1.SetCell(0, 4, "5");
            form1::Calculate1Click(app.ws);
        });
        // Grey, as dark as it must be to read on the box.
        QVERIFY(box->styleSheet().contains(
            ui::ReadableOn(QColor(0x80, 0x80, 0x80), box->palette().color(QPalette::Base)).name()));
        QVERIFY(message->text().contains(QStringLiteral("The formula lines were changed")));
        // Building again describes the lines again.
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(box->styleSheet().isEmpty());
    }

    void upRecallsEarlierFormulasAndCtrlLComesBack() {
        testing::TempDir dir;
        copyDataSet(dir);
        ui::App app(dir.path());
        app.platform.messageHook = [](const std::string&) {};
        auto* box = child<QLineEdit>(app, "FormulaBox");
        for (const char* f : {"C6H6", "(PPh3)"}) {
            box->clear();
            QTest::keyClicks(box, QString::fromLatin1(f));
            QTest::keyClick(box, Qt::Key_Return);
        }
        box->clear();
        QTest::keyClicks(box, QStringLiteral("Fe"));
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->text(), QStringLiteral("(PPh3)"));
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->text(), QStringLiteral("C6H6"));
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->text(), QStringLiteral("Fe"));

        QWidget* main = app.window(1);
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        auto* grid = child<GridView>(app, "StringGrid1");
        grid->setFocus();
        QVERIFY(!box->hasFocus());
        QTest::keyClick(grid, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(box->hasFocus());
        QCOMPARE(box->selectedText(), QStringLiteral("Fe"));
    }

    // The bar lies below every described component, which keep their places and sizes.
    void describedComponentsDoNotMoveOrShrink() {
        testing::TempDir dir;
        ui::App app(dir.path());
        QWidget* main = app.window(1);
        // On a screen large enough for the described size (the test screen is smaller, and the
        // window opens fitted to it).
        main->resize(main->size().expandedTo(main->sizeHint()));
        QCoreApplication::processEvents();
        auto* bar = child<QWidget>(app, "FormulaBar");
        struct Case {
            const char* name;
            int left, top, width, height;
        } cases[] = {{"StringGrid1", 1, 0, 725, 233},   {"StringGrid5", 732, 0, 295, 233},
                     {"StringGrid2", 1, 239, 672, 106}, {"StringGrid3", 1, 351, 672, 106},
                     {"StringGrid4", 1, 463, 672, 106}, {"Weight", 856, 249, 121, 24}};
        for (const Case& c : cases) {
            auto* w = child<QWidget>(app, c.name);
            QCOMPARE(w->pos(), QPoint(ui::L(c.left), ui::L(c.top)));
            QVERIFY2(w->width() >= ui::L(c.width) && w->height() >= ui::L(c.height), c.name);
            QVERIFY2(
                bar->mapTo(main, QPoint(0, 0)).y() >= w->mapTo(main, QPoint(0, w->height())).y(),
                c.name);
        }
    }
};

QTEST_MAIN(FormulaBarTest)
#include "FormulaBarTest.moc"
