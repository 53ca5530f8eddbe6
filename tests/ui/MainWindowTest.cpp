// The main window as a user meets it: it comes up with its tables, and a click on the formula
// table without a configuration list says so every time.
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QtTest>

#include "Binding.h"
#include "GridView.h"
#include "Locale.h"
#include "Recording.h"

using namespace tess;
using tess::ui::GridView;

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { tess::testing::UsePointDecimals(); }

    void comesUpWithItsTables() {
        testing::TempDir dir;
        ui::App app(dir.path());
        QWidget* main = app.window(1);
        QVERIFY(main->isVisible());
        QCOMPARE(main->windowTitle(), QStringLiteral("Tessaline 2026"));
        for (int n = 2; n <= 12; ++n)
            QVERIFY2(!app.window(n)->isVisible(), qPrintable(QString::number(n)));

        struct Case {
            const char* name;
            int cols, rows;  // data rows and columns as shown, under the fixed header row
        } cases[] = {{"StringGrid1", 5, 1},
                     {"StringGrid2", 45, 2},
                     {"StringGrid3", 45, 1},
                     {"StringGrid4", 45, 2},
                     {"StringGrid5", 3, 1}};
        for (const Case& c : cases) {
            auto* g = main->findChild<GridView*>(QString::fromLatin1(c.name));
            QVERIFY2(g, c.name);
            QCOMPARE(g->model()->columnCount(), c.cols);
            QCOMPARE(g->model()->rowCount(), c.rows);
        }
        auto* weight = main->findChild<QLineEdit*>(QStringLiteral("Weight"));
        QVERIFY(weight && weight->isReadOnly());
        QCOMPARE(weight->text(), QStringLiteral("Weight"));

        QStringList menus;
        // As shown: without the marks of the access letters.
        for (QAction* a : static_cast<QMainWindow*>(main)->menuBar()->actions())
            menus << a->text().remove(QLatin1Char('&'));
        // The described menus, with Edit (Undo, Redo) and Help (About) where desktop programs
        // keep them.
        QCOMPARE(menus, (QStringList{"File", "Edit", "Add_Fragment", "Found_Matching", "Mass_Spec",
                                     "Help"}));
    }

    // A table whose texts changed while its window was hidden fits its columns to them when the
    // window shows, as one shown at the time does.
    void aTableFitsItsTextsWhenItsWindowShows() {
        testing::TempDir dir;
        ui::App app(dir.path());
        QWidget* abundances = app.window(12);
        QVERIFY(!abundances->isVisible());
        auto* g = abundances->findChild<GridView*>(QStringLiteral("StringGrid1"));
        QVERIFY(g);
        const QString longText = QStringLiteral("12345678901234567890.123456789");
        for (const bool shown : {false, true}) {
            app.runCommand([&] {
                app.ws.Form12.StringGrid1.SetCell(3, 2,
                                                  (shown ? "9" : "") + longText.toStdString());
                if (!shown) app.ws.Form12.Window.Show();
            });
            QVERIFY(abundances->isVisible());
            // Grid column 3 is the table's column 3 (no fixed column).
            const QString text = (shown ? QStringLiteral("9") : QString()) + longText;
            QVERIFY2(g->columnWidth(3) > g->fontMetrics().horizontalAdvance(text),
                     qPrintable(QString::number(g->columnWidth(3))));
        }
    }

    void clickWithoutConfigurationListSaysSoEachTime() {
        testing::TempDir dir;  // no Kestra.ini
        ui::App app(dir.path());
        std::vector<std::string> messages;
        app.platform.messageHook = [&](const std::string& m) { messages.push_back(m); };
        auto* g = app.window(1)->findChild<GridView*>(QStringLiteral("StringGrid1"));
        const QRect cell = g->visualRect(g->model()->index(0, 1));

        for (int attempt = 1; attempt <= 2; ++attempt) {
            messages.clear();
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
            QVERIFY2(!messages.empty(), "no message");
            QCOMPARE(QString::fromStdString(messages.front()),
                     QStringLiteral("Kestra.ini doest not exit!"));
            QCOMPARE(app.ws.init_check, 0);
        }
        QVERIFY(app.window(1)->isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
