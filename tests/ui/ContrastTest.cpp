// Every text of every window reads against its background (WCAG AA, 4.5 to 1) in the light
// palette and in the dark one the program uses on a dark desktop: labels, buttons, check boxes,
// boxes and tables, including the coloured labels of the isotope window and the verdict of the
// fitting window. The described colours stay where they are backgrounds.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

#include "Binding.h"
#include "LibrarySession.h"
#include "Locale.h"
#include "Palette.h"
#include "composition/Calculate.h"
#include "composition/HandOff.h"
#include "composition/TypedFormula.h"
#include "fitting/Fitting.h"

using namespace tess;

namespace {

// The colour a widget's text is drawn on: its own background where it paints one, else that of
// the nearest parent that does, else the window's.
QColor backgroundOf(const QWidget* w) {
    // Starts at the widget itself and climbs. isWindow() stops the climb at the widget's own
    // window, so a parent window behind a dialog is not asked.
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p->autoFillBackground() || p->isWindow() || p->testAttribute(Qt::WA_StyledBackground))
            return p->palette().color(p->backgroundRole());
    }
    return w->palette().color(QPalette::Window);
}

// One text below the limit. where holds the widget's class, the text and both colours, enough to
// find it from the failure message.
struct Finding {
    QString where;
    double ratio;
};

// Collects every failing text in the twelve windows instead of stopping at the first, so one run
// shows all that has to change.
std::vector<Finding> lowContrast(ui::App& app) {
    std::vector<Finding> low;
    const auto check = [&](const QWidget* w, const QColor& fg, const QColor& bg,
                           const QString& what) {
        const double r = ui::ContrastRatio(fg, bg);
        // A ratio equal to the limit passes.
        if (r < ui::kLeastContrast)
            low.push_back({QStringLiteral("%1 \"%2\" (%3 on %4)")
                               .arg(QString::fromLatin1(w->metaObject()->className()), what,
                                    fg.name(), bg.name()),
                           r});
    };
    for (int n = 1; n <= 12; ++n) {
        QWidget* win = app.window(n);
        QList<QWidget*> all = win->findChildren<QWidget*>();
        // findChildren gives the descendants at every depth but not the window itself.
        all.prepend(win);
        for (QWidget* w : all) {
            // isVisibleTo asks whether the widget would show if win did, so a hidden window is
            // checked as well. Disabled widgets are left out because WCAG sets no contrast for
            // inactive controls.
            if (!w->isVisibleTo(win) || !w->isEnabled()) continue;
            // Style sheets and palettes may be applied only when a widget is polished, normally at
            // its first show; colours read earlier could be different ones.
            w->ensurePolished();
            if (auto* l = qobject_cast<QLabel*>(w)) {
                if (l->text().isEmpty()) continue;
                check(l, l->palette().color(l->foregroundRole()), backgroundOf(l), l->text());
            } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                if (b->text().isEmpty()) continue;
                // A push button paints a face of its own behind its text. Check boxes and radio
                // buttons draw theirs on whatever lies behind them.
                check(b, b->palette().color(QPalette::ButtonText),
                      qobject_cast<QPushButton*>(b) ? b->palette().color(QPalette::Button)
                                                    : backgroundOf(b),
                      b->text());
            } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                // Checked even while the box is empty, since text may be typed later. The hint has
                // a colour of its own and is checked apart.
                check(e, e->palette().color(QPalette::Text), e->palette().color(QPalette::Base),
                      e->objectName());
                if (!e->placeholderText().isEmpty())
                    check(e, e->palette().color(QPalette::PlaceholderText),
                          e->palette().color(QPalette::Base), e->placeholderText());
            } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
                check(m, m->palette().color(QPalette::Text), m->palette().color(QPalette::Base),
                      m->objectName());
            } else if (auto* t = qobject_cast<QTableView*>(w)) {
                check(t, t->palette().color(QPalette::Text), t->palette().color(QPalette::Base),
                      t->objectName());
                // Selected cells use another pair of colours, so a table whose plain cells read
                // can still fail here.
                check(t, t->palette().color(QPalette::HighlightedText),
                      t->palette().color(QPalette::Highlight), t->objectName() + " selected");
                // Cells with colours of their own: hints, marked deviations.
                const QAbstractItemModel* model = t->model();
                // The limit of 200 rows and columns bounds the time spent on large tables, and a
                // table without a model skips the loop.
                for (int r = 0; model && r < std::min(model->rowCount(), 200); ++r)
                    for (int c = 0; c < std::min(model->columnCount(), 200); ++c) {
                        const QModelIndex i = model->index(r, c);
                        const QVariant fg = i.data(Qt::ForegroundRole);
                        // A cell without a colour of its own uses the table's text colour, which
                        // was checked above.
                        if (!fg.isValid()) continue;
                        const QVariant bg = i.data(Qt::BackgroundRole);
                        // A model may answer a colour role with a QColor or with a QBrush; both
                        // are brought to a QColor.
                        const auto colour = [](const QVariant& v) {
                            return v.metaType().id() == QMetaType::QColor
                                       ? v.value<QColor>()
                                       : v.value<QBrush>().color();
                        };
                        check(t, colour(fg),
                              bg.isValid() ? colour(bg) : t->palette().color(QPalette::Base),
                              t->objectName() + " " + i.data().toString());
                    }
            } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
                check(g, g->palette().color(QPalette::WindowText), backgroundOf(g), g->title());
            }
        }
    }
    return low;
}

}  // namespace

class ContrastTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before each data row as well as before each plain test.
    void init() { tess::testing::UsePointDecimals(); }

    void everyTextReads_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void everyTextReads() {
        QFETCH(bool, dark);
        // The palette belongs to the whole application, so it is kept here to be put back for the
        // tests that follow.
        const QPalette original = QApplication::palette();
        QPalette palette = dark ? ui::DarkPalette() : original;
        ui::MakeTextsReadable(palette);
        QApplication::setPalette(palette);
        {
            // The block makes the windows after the palette is set and destroys them before the
            // original one returns.
            testing::LibrarySession s;
            ui::App& app = s.app;
            // Every window with its texts: a formula, the library, the fitting window with a
            // passing verdict, the isotope window.
            app.runCommand([&] { form1::BuildFormulaClick(app.ws, "C2H6O"); });
            app.runCommand([&] {
                form1::FoundMatching1Click(app.ws);
                // Found as calculated: the verdict passes and says so in green.
                CellGrid& elements = app.ws.Form8.StringGrid2;
                for (int r = form8::kFirstRow; r < elements.RowCount(); ++r)
                    elements.SetCell(form8::ElementCol::FirstFound, r,
                                     elements.Cell(form8::ElementCol::Calcd, r));
            });
            for (int n = 2; n <= 12; ++n) app.ws.Window(n).Show();
            app.refreshAll();
            const std::vector<Finding> low = lowContrast(app);
            QStringList lines;
            for (const Finding& f : low)
                lines << QStringLiteral("%1: %2").arg(f.ratio).arg(f.where);
            // The message lists every finding with its ratio, one to a line.
            QVERIFY2(low.empty(), qPrintable(lines.join('\n')));
        }
        QApplication::setPalette(original);
    }

    // The formula box's messages are coloured in their text (an error red, a note brown, a
    // stale formula grey): every colour reads on the window in both palettes.
    void formulaMessagesRead_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Takes the formula box through three states, a note, changed lines and an error, by typing
    // and by a command, and measures the colours written into the message at each one.
    void formulaMessagesRead() {
        QFETCH(bool, dark);
        const QPalette original = QApplication::palette();
        QPalette palette = dark ? ui::DarkPalette() : original;
        ui::MakeTextsReadable(palette);
        QApplication::setPalette(palette);
        {
            testing::LibrarySession s;
            ui::App& app = s.app;
            auto* box = app.mainWindow()->findChild<QLineEdit*>(QStringLiteral("FormulaBox"));
            auto* message = app.mainWindow()->findChild<QLabel*>(QStringLiteral("FormulaMessage"));
            QStringList seen;
            // A failed QVERIFY2 returns from this lambda only: the test is marked as failed, but
            // the states after it are still run.
            const auto checkMessage = [&](const char* state) {
                QVERIFY2(message->isVisibleTo(app.mainWindow()), state);
                // The message carries its colours in its markup, not in the label's palette. From
                // "color: #a00000" the group takes "#a00000"; the \w also lets in names such as
                // "red", which QColor understands.
                static const QRegularExpression colour(QStringLiteral("color:\\s*([#\\w]+)"));
                int n = 0;
                for (auto m = colour.globalMatch(message->text()); m.hasNext(); ++n) {
                    const QColor c(m.next().captured(1));
                    const double r = ui::ContrastRatio(c, backgroundOf(message));
                    QVERIFY2(
                        r >= ui::kLeastContrast,
                        qPrintable(QStringLiteral("%1: %2 at %3").arg(state, c.name()).arg(r)));
                    seen << c.name();
                }
                // Without this a message that has no colour at all would pass, as the loop would
                // have checked nothing.
                QVERIFY2(n > 0, state);
            };
            QTest::keyClicks(box, QStringLiteral("C2H6O\u00b7nH2O"));
            QTest::keyClick(box, Qt::Key_Return);
            checkMessage("note");
            // Changes a table cell behind the formula box and recalculates, so that the typed
            // formula no longer matches the lines.
            app.runCommand([&] {
                app.ws.Form1.StringGrid1.SetCell(0, 1, "5");
                form1::Calculate1Click(app.ws);
            });
            checkMessage("lines changed");
            // The box's own text takes its colour from its style sheet, so that is searched here.
            // Only the # notation matches; a named colour would fail the hasMatch check.
            static const QRegularExpression boxColour(QStringLiteral("color:\\s*(#\\w+)"));
            const auto stale = boxColour.match(box->styleSheet());
            QVERIFY(stale.hasMatch());
            QVERIFY(ui::ContrastRatio(QColor(stale.captured(1)),
                                      box->palette().color(QPalette::Base)) >= ui::kLeastContrast);
            box->clear();
            QTest::keyClicks(box, QStringLiteral("C2H6Xy"));
            QTest::keyClick(box, Qt::Key_Return);
            checkMessage("error");
            // Each of the three states adds at least one colour when it passes.
            QVERIFY(seen.size() >= 3);
        }
        QApplication::setPalette(original);
    }

    // By WCAG's formula the dark green has about 8.5 to 1 on white, so it must come back
    // unchanged. On the dark grey it has only about 1.4 to 1, so it must be lightened until it
    // reaches the limit.
    void readableOnKeepsWhatReadsAndLightensWhatDoesNot() {
        const QColor darkGreen(0x00, 0x5a, 0x00), darkGrey(53, 53, 53);
        QCOMPARE(ui::ReadableOn(darkGreen, Qt::white), darkGreen);
        const QColor lighter = ui::ReadableOn(darkGreen, darkGrey);
        QVERIFY(ui::ContrastRatio(lighter, darkGrey) >= ui::kLeastContrast);
        QVERIFY(lighter.green() > lighter.red());  // still green
        // WCAG's worked figures: black on white 21, the same colour 1.
        QCOMPARE(qRound(ui::ContrastRatio(Qt::black, Qt::white) * 100), 2100);
        // Equal colours divide a number by itself, which is exactly 1. The 21 above comes from
        // 1.05 / 0.05, which binary fractions only approximate, hence its rounding to hundredths.
        QCOMPARE(ui::ContrastRatio(darkGrey, darkGrey), 1.0);
    }
};

// Makes the QApplication that widgets and palettes need, then runs the slots. The moc file is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(ContrastTest)
#include "ContrastTest.moc"
