// The road of one formula through the real windows: a click on the formula table opens the
// library on group 1, a double click picks a fragment, OK places it and the main window shows the
// totals, the formula weight and the results; a click on the Scale cell opens the amount dialog,
// whose OK with 0.5 recalculates. Data: tests/fixtures/fragments (C 12.011, H 1.008, O 15.999;
// group 1 solvents: benzene, methane, ethanol, water, acetone).
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <fstream>
#include <iterator>

#include "Binding.h"
#include "GridClicks.h"
#include "GridView.h"
#include "LibrarySession.h"
#include "Locale.h"
#include "Recording.h"

using namespace tess;
using tess::ui::GridView;

namespace {

using testing::cellText;
using testing::clickCell;
using testing::doubleClickCell;

}  // namespace

class FragmentWindowsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { tess::testing::UsePointDecimals(); }

    void roadOfOneFormula() {
        testing::LibrarySession s;
        ui::App& app = s.app;
        std::vector<std::string>& messages = s.messages;
        QWidget* main = app.window(1);
        QWidget* library = app.window(3);
        auto* formula = main->findChild<GridView*>(QStringLiteral("StringGrid1"));
        QVERIFY(formula);

        // 1. A formula cell: the data are loaded and the library opens on group 1, fragment 1.
        clickCell(formula, 0, 1);
        QVERIFY(messages.empty());
        QVERIFY(library->isVisible());
        QCOMPARE(library->findChild<QSpinBox*>(QStringLiteral("SpinEdit1"))->value(), 1);
        QCOMPARE(library->findChild<QLineEdit*>(QStringLiteral("Group"))->text(),
                 QStringLiteral("solvents.txt"));
        QCOMPARE(library->findChild<QLineEdit*>(QStringLiteral("Fragment"))->text(),
                 QStringLiteral("benzene"));
        QCOMPARE(library->findChild<QLineEdit*>(QStringLiteral("Composition"))->text(),
                 QStringLiteral("C6H6"));
        auto* box = library->findChild<QGroupBox*>(QStringLiteral("Group_File_Edition"));
        QVERIFY(box);
        QStringList captions;
        for (auto* b : box->findChildren<QPushButton*>()) captions << b->text();
        QCOMPARE(captions, (QStringList{"New Group", "Remove", "New", "Update", "SaveToFile"}));

        // 2. Ethanol picked by a double click in the fragment table, then OK.
        auto* table = library->findChild<GridView*>(QStringLiteral("StringGrid2"));
        QCOMPARE(table->model()->rowCount(), 5);
        QCOMPARE(cellText(table, 2, 0), QStringLiteral("ethanol"));
        doubleClickCell(table, 2, 0);
        QCOMPARE(library->findChild<QSpinBox*>(QStringLiteral("SpinEdit2"))->value(), 3);
        QCOMPARE(library->findChild<QLineEdit*>(QStringLiteral("Composition"))->text(),
                 QStringLiteral("C2H6O"));
        QTest::mouseClick(library->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
        QVERIFY(messages.empty());
        QVERIFY(!library->isVisible());

        // C2H6O: 2 x 12.011 + 6 x 1.008 + 15.999 = 46.069; C 52.14 %, H 13.13 %, O 34.73 %.
        QCOMPARE(cellText(formula, 0, 0), QStringLiteral("1"));
        QCOMPARE(cellText(formula, 0, 1), QStringLiteral("C2H6O"));
        QCOMPARE(cellText(formula, 0, 2), QStringLiteral("ethanol"));
        auto* weight = main->findChild<QLineEdit*>(QStringLiteral("Weight"));
        QCOMPARE(weight->text(), QStringLiteral("46.069"));
        // Totals under the symbol row; column 0 is unused, C H O are columns 1 to 3.
        auto* totals = main->findChild<GridView*>(QStringLiteral("StringGrid4"));
        QCOMPARE(cellText(totals, 0, 1), QStringLiteral("2"));
        QCOMPARE(cellText(totals, 0, 2), QStringLiteral("6"));
        QCOMPARE(cellText(totals, 0, 3), QStringLiteral("1"));
        auto* results = main->findChild<GridView*>(QStringLiteral("StringGrid5"));
        QCOMPARE(results->model()->rowCount(), 3);
        QCOMPARE(cellText(results, 0, 0), QStringLiteral("C"));
        QCOMPARE(cellText(results, 0, 2), QStringLiteral("52.14"));
        QCOMPARE(cellText(results, 1, 2), QStringLiteral("13.13"));
        QCOMPARE(cellText(results, 2, 2), QStringLiteral("34.73"));

        // 3. The Scale cell opens the amount dialog beside it; 0.5 halves everything.
        QWidget* amount = app.window(2);
        clickCell(formula, 0, 0);
        QVERIFY(amount->isVisible());
        QVERIFY(testing::besideCell(amount, formula, 0, 0));
        auto* edit = amount->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        QCOMPARE(edit->text(), QStringLiteral("1"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("0.5"));
        QTest::mouseClick(amount->findChild<QPushButton*>(QStringLiteral("OK1")), Qt::LeftButton);
        QVERIFY(messages.empty());
        QVERIFY(!amount->isVisible());
        QCOMPARE(cellText(formula, 0, 0), QStringLiteral("0.5"));
        QCOMPARE(weight->text(), QStringLiteral("23.0345"));
        QCOMPARE(cellText(totals, 0, 1), QStringLiteral("1"));
        QCOMPARE(cellText(totals, 0, 2), QStringLiteral("3"));
        QCOMPARE(cellText(totals, 0, 3), QStringLiteral("0.5"));
        QCOMPARE(cellText(results, 0, 2), QStringLiteral("52.14"));
    }

    void pickListsAndCountInput() {
        testing::LibrarySession s;
        ui::App& app = s.app;
        std::vector<std::string>& messages = s.messages;
        auto* formula = app.window(1)->findChild<GridView*>(QStringLiteral("StringGrid1"));
        clickCell(formula, 0, 1);
        QWidget* library = app.window(3);

        // The group pick list: a click on Group, a double click on the second group.
        QTest::mouseClick(library->findChild<QLineEdit*>(QStringLiteral("Group")), Qt::LeftButton);
        QWidget* groups = app.window(7);
        QVERIFY(groups->isVisible());
        auto* groupList = groups->findChild<GridView*>(QStringLiteral("StringGrid1"));
        QCOMPARE(groupList->model()->rowCount(), 2);
        doubleClickCell(groupList, 1, 0);
        QVERIFY(!groups->isVisible());
        QCOMPARE(library->findChild<QLineEdit*>(QStringLiteral("Group"))->text(),
                 QStringLiteral("ligands.txt"));

        // The fragment pick list: a click on Composition, a double click on the first row.
        library->findChild<QSpinBox*>(QStringLiteral("SpinEdit2"))->stepUp();
        QCOMPARE(library->findChild<QLineEdit*>(QStringLiteral("Fragment"))->text(),
                 QStringLiteral("vacancy"));
        QTest::mouseClick(library->findChild<QLineEdit*>(QStringLiteral("Composition")),
                          Qt::LeftButton);
        QWidget* fragments = app.window(4);
        QVERIFY(fragments->isVisible());
        auto* fragmentList = fragments->findChild<GridView*>(QStringLiteral("StringGrid1"));
        QCOMPARE(cellText(fragmentList, 0, 0), QStringLiteral("C2H3O2"));
        QCOMPARE(cellText(fragmentList, 0, 1), QStringLiteral("acetate"));
        doubleClickCell(fragmentList, 0, 0);
        QVERIFY(!fragments->isVisible());
        QCOMPARE(library->findChild<QLineEdit*>(QStringLiteral("Fragment"))->text(),
                 QStringLiteral("acetate"));

        // The count input: a click on the count row opens it beside the cell; OK with 1 changes
        // C2 to C.
        auto* elements = library->findChild<GridView*>(QStringLiteral("StringGrid1"));
        clickCell(elements, 1, 0);  // row 2, column 1 of the grid (C)
        QWidget* input = app.window(5);
        QVERIFY(input->isVisible());
        QVERIFY(testing::besideCell(input, elements, 1, 0));
        auto* edit = input->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        QCOMPARE(edit->text(), QStringLiteral("2"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("1"));
        QTest::mouseClick(input->findChild<QPushButton*>(QStringLiteral("OK1")), Qt::LeftButton);
        QVERIFY(!input->isVisible());
        QCOMPARE(library->findChild<QLineEdit*>(QStringLiteral("Composition"))->text(),
                 QStringLiteral("CH3O2"));

        // Closing a window only hides it.
        library->close();
        QVERIFY(!library->isVisible());
        QVERIFY(!app.ws.Form3.Window.Visible);
        QVERIFY(messages.empty());
    }
};

QTEST_MAIN(FragmentWindowsTest)
#include "FragmentWindowsTest.moc"
