// The program as a desktop program: Exit ends it whatever is open, the highlighted row is the
// selected one in both directions, the keyboard counts as a click, the tables' models obey the
// item-model rules, bytes of any encoding show and go back unchanged, and a fault of the program
// is named as one. Data: tests/fixtures/fragments (C 12.011, H 1.008, O 15.999; group 1
// solvents: benzene, methane, ethanol, water, acetone; group 2 ligands).
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Binding.h"
#include "GridClicks.h"
#include "GridView.h"
#include "LibrarySession.h"
#include "Locale.h"
#include "Recording.h"
#include "Text.h"
#include "composition/Calculate.h"
#include "core/Errors.h"
#include "fitting/Fitting.h"

using namespace tess;
using tess::ui::GridView;

namespace {

using testing::cellText;
using testing::clickCell;

QAction* menuAction(QWidget* win, const QString& visibleText) {
    for (QAction* a : win->findChildren<QAction*>())
        if (a->text().remove(QLatin1Char('&')) == visibleText) return a;
    return nullptr;
}

// The highlighted rows of a table, as the user sees them.
QList<int> highlightedRows(GridView* g) {
    QList<int> rows;
    for (const QModelIndex& i : g->selectionModel()->selectedIndexes()) rows << i.row();
    return rows;
}

template <typename T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { tess::testing::UsePointDecimals(); }

    // ---- Exit -------------------------------------------------------------------------------

    void exitEndsTheEventLoop_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("expectedCode");
        QTest::newRow("File > Exit") << "menu" << true << 0;
        QTest::newRow("closing the main window") << "close" << true << 0;
        QTest::newRow("Exit refused by canClose") << "menu" << false << 7;
        QTest::newRow("close refused by canClose") << "close" << false << 7;
    }

    void exitEndsTheEventLoop() {
        QFETCH(QString, how);
        QFETCH(bool, allowed);
        QFETCH(int, expectedCode);
        testing::TempDir dir;
        ui::App app(dir.path());
        int asked = 0;
        app.canClose = [&] {
            ++asked;
            return allowed;
        };
        // Every window open, as in the run where Exit only hid one window after another.
        app.runCommand([&] {
            for (int n = 2; n <= 12; ++n) app.ws.Window(n).Show();
        });
        for (int n = 1; n <= 12; ++n)
            QVERIFY2(app.window(n)->isVisible(), qPrintable(QString::number(n)));

        bool stillRunning = false;
        QTimer::singleShot(0, [&] {
            if (how == QLatin1String("menu"))
                menuAction(app.window(1), QStringLiteral("Exit"))->trigger();
            else
                app.window(1)->close();
            stillRunning = !app.quitting();
            // A refused exit leaves the loop running; end it here with a code of our own.
            if (stillRunning) QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
        });
        // Only a failure would ever wait this long.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(120000);
        const int code = QCoreApplication::exec();
        QCOMPARE(code, expectedCode);
        QCOMPARE(asked, 1);
        QCOMPARE(stillRunning, !allowed);
        // A refused Exit is forgotten: the next command does not end the program.
        QVERIFY(!app.ws.exitRequested);
    }

    void ctrlQQuitsFromEveryWindow() {
        testing::TempDir dir;
        ui::App app(dir.path());
        QAction* exit = menuAction(app.window(1), QStringLiteral("Exit"));
        QVERIFY(exit);
        QCOMPARE(exit->shortcut(), QKeySequence(QKeySequence::Quit));
        QCOMPARE(exit->shortcutContext(), Qt::ApplicationShortcut);
        QCOMPARE(QKeySequence::mnemonic(
                     static_cast<QMainWindow*>(app.window(1))->menuBar()->actions().at(0)->text()),
                 QKeySequence(Qt::ALT | Qt::Key_F));
    }

    // ---- The highlighted fragment is the selected one ------------------------------------

    void fragmentTableHighlightIsTheSelectedFragment() {
        testing::LibrarySession s;
        ui::App& app = s.app;
        std::vector<std::string>& messages = s.messages;
        auto* formula = child<GridView>(app.window(1), "StringGrid1");
        clickCell(formula, 0, 1);
        QWidget* library = app.window(3);
        auto* table = child<GridView>(library, "StringGrid2");
        auto* fragment = child<QLineEdit>(library, "Fragment");
        auto* composition = child<QLineEdit>(library, "Composition");
        QCOMPARE(highlightedRows(table), QList<int>{0});

        struct Step {
            const char* what;
            std::function<void()> act;
            int number;  // the fragment selector afterwards
            const char* name;
            const char* comp;
        };
        const std::vector<Step> steps = {
            {"single click on ethanol", [&] { clickCell(table, 2, 0); }, 3, "ethanol", "C2H6O"},
            {"arrow down to water", [&] { QTest::keyClick(table, Qt::Key_Down); }, 4, "water",
             "H2O"},
            {"arrow up twice to methane",
             [&] {
                 QTest::keyClick(table, Qt::Key_Up);
                 QTest::keyClick(table, Qt::Key_Up);
             },
             2, "methane", "CH4"},
            {"fragment number typed as 5",
             [&] {
                 auto* spin = child<QSpinBox>(library, "SpinEdit2");
                 spin->stepBy(3);
             },
             5, "acetone", "C3H6O"},
        };
        for (const Step& s : steps) {
            qInfo("step: %s", s.what);
            s.act();
            QCOMPARE(app.ws.Form3.SpinEdit2.Value(), s.number);
            QCOMPARE(highlightedRows(table), QList<int>{s.number - 1});
            QCOMPARE(fragment->text(), QString::fromLatin1(s.name));
            QCOMPARE(composition->text(), QString::fromLatin1(s.comp));
        }

        // A handler that changes the group shows its fragment 1: the highlight follows.
        clickCell(table, 2, 0);
        child<QSpinBox>(library, "SpinEdit1")->stepBy(1);
        QCOMPARE(app.ws.Form3.SpinEdit2.Value(), 1);
        QCOMPARE(highlightedRows(table), QList<int>{0});
        QCOMPARE(fragment->text(), QStringLiteral("acetate"));

        // OK places the fragment that is highlighted.
        child<QSpinBox>(library, "SpinEdit1")->stepBy(-1);
        clickCell(table, 3, 0);
        QTest::mouseClick(child<QPushButton>(library, "OK"), Qt::LeftButton);
        QCOMPARE(cellText(formula, 0, 2), QStringLiteral("water"));
        QVERIFY(messages.empty());
    }

    void pickListHighlightIsTheRecordedRow() {
        testing::LibrarySession s;
        ui::App& app = s.app;
        std::vector<std::string>& messages = s.messages;
        clickCell(child<GridView>(app.window(1), "StringGrid1"), 0, 1);
        QWidget* library = app.window(3);

        // Group pick list: click, arrow keys, and the model moving the row.
        QTest::mouseClick(child<QLineEdit>(library, "Group"), Qt::LeftButton);
        auto* groups = child<GridView>(app.window(7), "StringGrid1");
        clickCell(groups, 1, 0);
        QCOMPARE(app.ws.Form7.SelRow, 1);
        QCOMPARE(highlightedRows(groups), QList<int>{1});
        QTest::keyClick(groups, Qt::Key_Up);
        QCOMPARE(app.ws.Form7.SelRow, 0);
        QCOMPARE(highlightedRows(groups), QList<int>{0});
        app.runCommand([&] { app.ws.Form7.SelRow = 1; });
        QCOMPARE(highlightedRows(groups), QList<int>{1});
        // Enter picks the highlighted group, as a double click does.
        QTest::keyClick(groups, Qt::Key_Return);
        QVERIFY(!app.window(7)->isVisible());
        QCOMPARE(child<QLineEdit>(library, "Group")->text(), QStringLiteral("ligands.txt"));

        // Fragment pick list.
        QTest::mouseClick(child<QLineEdit>(library, "Composition"), Qt::LeftButton);
        auto* fragments = child<GridView>(app.window(4), "StringGrid1");
        clickCell(fragments, 1, 1);
        QCOMPARE(app.ws.Form4.Sel.Row, 1);
        QCOMPARE(highlightedRows(fragments), QList<int>{1});
        QTest::keyClick(fragments, Qt::Key_Up);
        QCOMPARE(app.ws.Form4.Sel.Row, 0);
        QCOMPARE(highlightedRows(fragments), QList<int>{0});
        app.runCommand([&] { app.ws.Form4.Sel.Row = 1; });
        QCOMPARE(highlightedRows(fragments), QList<int>{1});
        QVERIFY(messages.empty());
    }

    // Moving the selection with the keyboard counts as a click: Left from the composition of a
    // filled line to its Scale opens the amount dialog, beside the cell and not over it.
    void keyboardSelectionCountsAsAClick() {
        testing::LibrarySession s;
        ui::App& app = s.app;
        std::vector<std::string>& messages = s.messages;
        auto* formula = child<GridView>(app.window(1), "StringGrid1");
        clickCell(formula, 0, 1);
        QTest::mouseClick(child<QPushButton>(app.window(3), "OK"), Qt::LeftButton);
        QCOMPARE(cellText(formula, 0, 1), QStringLiteral("C6H6"));
        QVERIFY(!app.window(2)->isVisible());

        QTest::keyClick(formula, Qt::Key_Left);
        QCOMPARE(app.ws.Form1.SpinEdit1.Value(), 0);
        QVERIFY(app.window(2)->isVisible());
        const QRect cell(formula->viewport()->mapToGlobal(
                             formula->visualRect(formula->model()->index(0, 0)).topLeft()),
                         formula->visualRect(formula->model()->index(0, 0)).size());
        QVERIFY(!app.window(2)->frameGeometry().intersects(cell));
        QVERIFY(messages.empty());

        // Esc closes the dialog as its close button does.
        QApplication::setActiveWindow(app.window(2));
        QTest::keyClick(app.window(2), Qt::Key_Escape);
        QVERIFY(!app.ws.Form2.Window.Visible);
    }

    // ---- The tables' models ------------------------------------------------------------------

    // A calculation that grows the results table from one line to three tells the view so.
    void cellGridModelObeysTheItemModelRules() {
        testing::LibrarySession s;
        ui::App& app = s.app;
        std::vector<std::string>& messages = s.messages;
        auto* results = child<GridView>(app.window(1), "StringGrid5");
        QAbstractItemModel* model = results->model();
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
        QCOMPARE(model->rowCount(), 1);

        clickCell(child<GridView>(app.window(1), "StringGrid1"), 0, 1);
        child<QSpinBox>(app.window(3), "SpinEdit2")->stepBy(2);  // ethanol: C, H, O
        QTest::mouseClick(child<QPushButton>(app.window(3), "OK"), Qt::LeftButton);
        QVERIFY(messages.empty());
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(resets.count() + inserts.count() >= 1);
        QCOMPARE(cellText(results, 2, 0), QStringLiteral("O"));
        QCOMPARE(cellText(results, 2, 2), QStringLiteral("34.73"));
        // Out-of-range indexes read as nothing.
        QVERIFY(!model->data(model->index(5, 0), Qt::DisplayRole).isValid());
    }

    // ---- One text boundary -----------------------------------------------------------------

    void bytesShowAndGoBackUnchanged_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("umlaut, UTF-8") << QByteArray("M\xC3\xBCller") << QStringLiteral("Müller");
        QTest::newRow("umlaut, Latin-1") << QByteArray("M\xFCller") << QStringLiteral("Müller");
        QTest::newRow("micro, UTF-8") << QByteArray("\xC2\xB5-oxo") << QStringLiteral("µ-oxo");
        QTest::newRow("micro, Latin-1") << QByteArray("\xB5-oxo") << QStringLiteral("µ-oxo");
        QTest::newRow("byte-order mark kept")
            << QByteArray("\xEF\xBB\xBFwater") << QStringLiteral("\uFEFFwater");
        QTest::newRow("cut UTF-8 sequence") << QByteArray("ab\xC3") << QStringLiteral("abÃ");
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80") << QStringLiteral("í\u00A0\u0080");
        QTest::newRow("ASCII") << QByteArray("benzene") << QStringLiteral("benzene");
    }

    void bytesShowAndGoBackUnchanged() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const std::string b = bytes.toStdString();
        QCOMPARE(ui::toQt(b), shown);
        QCOMPARE(ui::toBytes(ui::toQt(b), b), b);
        // A changed text stays in the encoding it came in.
        QCOMPARE(ui::toBytes(ui::toQt(b) + QStringLiteral("_2"), b), b + "_2");
    }

    // A group whose names are written in both encodings: the table, the Fragment box and the pick
    // list show the same text, and Update + SaveToFile write back exactly the bytes read.
    void fragmentNamesInBothEncodings() {
        const std::string group =
            "0\t0\t1\t\xC2\xB5-oxo\r\n"
            "1\t4\t0\tM\xFCller's methane\r\n";
        testing::LibrarySession s(
            [&](const testing::TempDir& dir) { dir.write("solvents.txt", group); });
        ui::App& app = s.app;
        std::vector<std::string>& messages = s.messages;
        const testing::TempDir& dir = s.dir;
        clickCell(child<GridView>(app.window(1), "StringGrid1"), 0, 1);
        QWidget* library = app.window(3);
        auto* table = child<GridView>(library, "StringGrid2");
        auto* fragment = child<QLineEdit>(library, "Fragment");

        const QString names[] = {QStringLiteral("µ-oxo"), QStringLiteral("Müller's methane")};
        for (int row = 0; row < 2; ++row) {
            clickCell(table, row, 0);
            QCOMPARE(cellText(table, row, 0), names[row]);
            QCOMPARE(fragment->text(), names[row]);
            QTest::mouseClick(child<QPushButton>(library, "Update"), Qt::LeftButton);
        }
        QTest::mouseClick(child<QLineEdit>(library, "Composition"), Qt::LeftButton);
        QCOMPARE(cellText(child<GridView>(app.window(4), "StringGrid1"), 1, 1),
                 QStringLiteral("Müller's_methane"));
        QTest::mouseClick(child<QPushButton>(library, "Save"), Qt::LeftButton);
        QVERIFY(messages.empty());
        // Update turns spaces into "_", the bytes around them stay.
        QCOMPARE(dir.read("solvents.txt"),
                 std::string("0\t0\t1\t\xC2\xB5-oxo\r\n1\t4\t0\tM\xFCller's_methane\r\n"));
    }

    // ---- Failures ----------------------------------------------------------------------------

    void faultsOfTheProgramAreNamedAsSuch() {
        testing::LibrarySession s;
        ui::App& app = s.app;
        const std::vector<std::string>& messages = s.messages;
        app.runCommand([] { throw ConversionError("'x' is not a valid floating point value"); });
        app.runCommand([] { throw std::logic_error("grid index 7 out of range"); });
        app.runCommand([] { throw 42; });
        QCOMPARE(messages.size(), size_t{3});
        QCOMPARE(messages[0], std::string("'x' is not a valid floating point value"));
        QVERIFY(messages[1].starts_with("Internal error: grid index 7 out of range"));
        QVERIFY(messages[2].starts_with("Internal error"));
        // The program keeps running and its commands still work.
        app.runCommand([&] { app.ws.Form3.Window.Show(); });
        QVERIFY(app.window(3)->isVisible());
    }

    // ---- Views in step -------------------------------------------------------------------------

    void fittingWindowFollowsScalesAndSaysWhenItIsOutOfDate() {
        testing::LibrarySession s;
        ui::App& app = s.app;
        std::vector<std::string>& messages = s.messages;
        auto* formula = child<GridView>(app.window(1), "StringGrid1");
        clickCell(formula, 0, 1);
        QTest::mouseClick(child<QPushButton>(app.window(3), "OK"), Qt::LeftButton);
        auto* stale = child<QLabel>(app.window(8), "OutOfDate");
        QVERIFY(stale);

        menuAction(app.window(1), QStringLiteral("Found_Matching"))->trigger();
        QVERIFY(app.window(8)->isVisible());
        QVERIFY(stale->isHidden());
        // A new Scale through the amount dialog: the fitting window's tables follow it.
        clickCell(formula, 0, 0);
        auto* edit = child<QLineEdit>(app.window(2), "Edit1");
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("2"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(stale->isHidden());
        QCOMPARE(cellText(child<GridView>(app.window(8), "StringGrid1"), 1, 1),
                 QStringLiteral("2"));
        // A new line needs Found_Matching.
        menuAction(app.window(1), QStringLiteral("Add_Fragment"))->trigger();
        QTest::mouseClick(child<QPushButton>(app.window(3), "OK"), Qt::LeftButton);
        QVERIFY(!stale->isHidden());
        QCOMPARE(stale->text(),
                 QStringLiteral("The formula has changed: press Found_Matching to update."));
        menuAction(app.window(1), QStringLiteral("Found_Matching"))->trigger();
        QVERIFY(stale->isHidden());
        QVERIFY(messages.empty());
    }
};

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
