// The main window: the formula, its element list, atom counts, totals and results.
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

#include "Anchors.h"
#include "Binding.h"
#include "FormulaBar.h"
#include "GridView.h"
#include "Text.h"
#include "Worksheet.h"
#include "composition/Editing.h"
#include "composition/HandOff.h"
#include "core/Version.h"
#include "fitting/Fitting.h"

namespace tess::ui {

namespace {

// The information memo and Help > About: what the program is, its version, licence and the
// sources of its data.
QString aboutText() {
    // One arg() call fills the four places in a single pass, so a percent sign and digit inside
    // one of the strings is not taken for another place. Each constant is read as Latin-1: an
    // accented letter stored as UTF-8 would show as two characters.
    return QStringLiteral(
               "Tessaline %1\n"
               "Formula weight, elemental analysis and isotope pattern calculator for chemists "
               "who characterise new compounds.\n\n"
               "Build the formula from the fragment library, fit the Scales to found CHN values "
               "with Found_Matching, and see the isotope pattern with Mass_Spec.\n\n"
               "%2. Licence: %3.\n%4\n"
               "Version date 2026-12-16")
        .arg(QString::fromLatin1(Version()), QString::fromLatin1(kCopyright),
             QString::fromLatin1(kLicence), QString::fromLatin1(kDataSources));
}

// Builds the window over the fields of ws.Form1 and then works in a loop: a click or menu entry
// runs a form1 function on the workspace through App::runCommand, and refresh() brings the widgets
// back in line with the workspace. The handlers here set no widget themselves, so a new field
// needs its line in refresh() as well as its widget in the constructor.
class Unit1 : public Unit {
  public:
    explicit Unit1(App& app) : app_(app) {
        TForm1& f = app.ws.Form1;
        win_.setWindowTitle(QStringLiteral("Tessaline 2026"));
        // The central widget is a column: extra rows (a formula bar) go above or below the
        // client area, which holds the tables at their described places and stretches them when
        // the window grows.
        auto* central = new QWidget(&win_);
        auto* rows = RowsLayout(central);
        win_.setCentralWidget(central);
        auto* client = new QWidget(central);
        rows->addWidget(client, 1);
        formulaBar_ = new FormulaBar(app_, win_, central);
        rows->addWidget(formulaBar_);

        // The places are left, top, width and height, with 6 between neighbours: grid5_ starts at
        // 1 + 725 + 6 = 732, and the three lower tables are 106 + 6 = 112 apart (239, 351, 463).
        // The last ends at 463 + 106 = 569, level with the memo's 401 + 168. Moving one means
        // moving those after it.
        grid1_ = new GridView(f.StringGrid1, client, 1, 0, {64, 223, 278, 64, 57});
        place(grid1_, 1, 0, 725, 233);
        grid5_ = new GridView(f.StringGrid5, client, 1, 0, {64, 107, 90});
        place(grid5_, 732, 0, 295, 233);
        grid2_ = new GridView(f.StringGrid2, client, 1, 0, {});
        place(grid2_, 1, 239, 672, 106);
        grid3_ = new GridView(f.StringGrid3, client, 1, 0, {});
        place(grid3_, 1, 351, 672, 106);
        grid4_ = new GridView(f.StringGrid4, client, 1, 0, {});
        place(grid4_, 1, 463, 672, 106);
        grid1_->setObjectName(QStringLiteral("StringGrid1"));
        grid2_->setObjectName(QStringLiteral("StringGrid2"));
        grid3_->setObjectName(QStringLiteral("StringGrid3"));
        grid4_->setObjectName(QStringLiteral("StringGrid4"));
        grid5_->setObjectName(QStringLiteral("StringGrid5"));

        auto* label = new QLabel(QStringLiteral("Formula Weight"), client);
        // The move below reads the label's width, so the label must have its size first. Where L()
        // leaves numbers as they are, a label up to 91 wide stays at 759, and one of 100 starts at
        // 856 - 100 - 6 = 750.
        label->adjustSize();
        // Our font runs wider than the original's; end the label just before the box it names.
        label->move(std::min(L(759), L(856) - label->width() - L(6)), L(252));
        weight_ = new EditView(f.Weight, client, 856, 249, 121);
        weight_->setReadOnly(true);
        weight_->setObjectName(QStringLiteral("Weight"));
        correlate_ = new CheckView(f.Correlate_with_MS, QStringLiteral("Correlate_with_MS"), client,
                                   792, 311);

        auto* memo = new QPlainTextEdit(client);
        place(memo, 689, 401, 323, 168);
        memo->setReadOnly(true);
        memo->setPlainText(aboutText());
        memo->setObjectName(QStringLiteral("Memo2"));
        // The pale green stays in a dark palette too, and so its text stays dark.
        memo->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: #ccffcc; color: black; }"));
        memo->setTabChangesFocus(true);

        for (GridView* g : {grid1_, grid2_, grid3_, grid4_, grid5_}) g->setFitContents(true);
        // The line's group and its fragment number in that group.
        grid1_->setColumnLabels([](int col) {
            if (col == form1::FormulaCol::Group) return QStringLiteral("Group");
            if (col == form1::FormulaCol::Fragment) return QStringLiteral("No.");
            return QString();
        });
        grid1_->setToolTip(QStringLiteral(
            "Click a line to choose its fragment in the library; click its Scale to change the "
            "number of units."));
        grid2_->setToolTip(QStringLiteral("The elements: symbols and atomic weights."));
        grid3_->setToolTip(QStringLiteral("Atoms of each element in one unit of each line."));
        grid4_->setToolTip(QStringLiteral("Total atoms of each element in the formula."));
        grid5_->setToolTip(QStringLiteral("Calculated weight percentage of each element."));

        // Tables stretch with the window; the boxes at the right keep their distance from them.
        auto* anchors = new AnchorLayout(client, QSize(L(1027), L(583)));
        // The four numbers are shares of the width and height the window gains: how far the widget
        // moves right, how much it widens, how far it moves down, how much it grows taller. With
        // 100 more in height, the upper tables take 40 and the lower three 20 each, moving down by
        // 40, 60 and 80, the sum of the shares above them. The heights in the column must add up
        // to 1, or the tables overlap or leave a gap at the bottom.
        anchors->add(grid1_, {0, 1, 0, 0.4});
        anchors->add(grid5_, {1, 0, 0, 0.4});
        anchors->add(grid2_, {0, 1, 0.4, 0.2});
        anchors->add(grid3_, {0, 1, 0.6, 0.2});
        anchors->add(grid4_, {0, 1, 0.8, 0.2});
        anchors->add(label, {1, 0, 0.4, 0});
        anchors->add(weight_, {1, 0, 0.4, 0});
        anchors->add(correlate_, {1, 0, 0.4, 0});
        anchors->add(memo, {1, 0, 0.6, 0.4});

        // What to do next, where the tables do not say it.
        hint_ = new QLabel(&win_);
        hint_->setObjectName(QStringLiteral("Hint"));
        win_.statusBar()->addWidget(hint_, 1);
        win_.statusBar()->setSizeGripEnabled(true);

        // The column and row are captured by value, as the command must not depend on the signal's
        // arguments still being there. The grid as context object ends the connection when the
        // grid goes.
        QObject::connect(grid1_, &GridView::selectCell, grid1_, [this](int c, int r) {
            app_.runCommand([this, c, r] { form1::StringGrid1SelectCell(app_.ws, c, r); });
        });
        QObject::connect(grid1_, &GridView::mouseDown, grid1_, [this](int x, int y) {
            app_.runCommand([this, x, y] { form1::StringGrid1MouseDown(app_.ws, x, y); });
        });
        QObject::connect(grid1_, &GridView::clicked, grid1_,
                         [this] { app_.runCommand([this] { form1::StringGrid1Click(app_.ws); }); });

        QMenuBar* bar = win_.menuBar();
        QMenu* file = bar->addMenu(QStringLiteral("&File"));
        // Made before Exit is added, so that what it puts in the menu on construction stands above
        // Exit.
        worksheet_ = new WorksheetMenu(app_, win_, *file);
        QAction* exit = file->addAction(QStringLiteral("E&xit"), &win_, [this] {
            app_.runCommand([this] { Exit1Click(app_.ws); });
        });
        exit->setObjectName(QStringLiteral("Exit"));
        // Ctrl+Q ends the program from any of its windows.
        exit->setShortcut(QKeySequence::Quit);
        exit->setShortcutContext(Qt::ApplicationShortcut);
        // Undo and Redo work from every window of the program; a text box with the focus takes
        // back its own typing first.
        QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
        // Undo and Redo go to App directly, not through runCommand as the form1 handlers do.
        undo_ = edit->addAction(QStringLiteral("&Undo"), &win_, [this] { app_.undo(); });
        undo_->setObjectName(QStringLiteral("Undo"));
        undo_->setShortcut(QKeySequence::Undo);
        undo_->setShortcutContext(Qt::ApplicationShortcut);
        redo_ = edit->addAction(QStringLiteral("&Redo"), &win_, [this] { app_.redo(); });
        redo_->setObjectName(QStringLiteral("Redo"));
        // Both customary keys are spelled out because Qt's standard Redo key differs between
        // platforms.
        redo_->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
        redo_->setShortcutContext(Qt::ApplicationShortcut);
        for (QAction* a : {undo_, redo_})
            a->setStatusTip(QStringLiteral(
                "Takes back the formula, Scales, found values, Selected marks and unsaved edits "
                "of the fragment table; files written stay as they are."));
        bar->addAction(QStringLiteral("&Add_Fragment"), &win_,
                       [this] { app_.runCommand([this] { form1::AddFragment1Click(app_.ws); }); });
        // Found_Matching is found by its text (tests, panels added to the fitting window), so its
        // access key Alt+M is a shortcut instead of a marked letter.
        QAction* found = bar->addAction(QStringLiteral("Found_Matching"), &win_, [this] {
            app_.runCommand("Found_Matching", [this] { form1::FoundMatching1Click(app_.ws); });
        });
        found->setShortcut(QKeySequence(Qt::ALT | Qt::Key_M));
        bar->addAction(QStringLiteral("Mass_&Spec"), &win_,
                       [this] { app_.runCommand([this] { form1::Mass_SpecClick(app_.ws); }); });
        QMenu* help = bar->addMenu(QStringLiteral("&Help"));
        help->addAction(QStringLiteral("&About Tessaline"), &win_,
                        [this] {
                            QMessageBox::about(&win_, QStringLiteral("About Tessaline"),
                                               aboutText());
                        })
            ->setObjectName(QStringLiteral("About"));
        // Comes last, since it sizes the window from the finished contents, with the menu and
        // status bar in place.
        win_.adjustSize();
    }

    QWidget* window() override { return &win_; }

    void refresh() override {
        TForm1& f = app_.ws.Form1;
        for (GridView* g : {grid1_, grid2_, grid3_, grid4_, grid5_}) g->refresh();
        // The selected cell is taken from the form's two spin values, so the workspace decides
        // what is marked, not the last click on the widget.
        grid1_->setSelected(f.SpinEdit1.Value(), f.SpinEdit2.Value());
        weight_->refresh();
        correlate_->refresh();
        formulaBar_->refresh();
        worksheet_->refresh();
        // A step named "Scale" gives "&Undo Scale"; with no name the entry is plain "&Undo",
        // without a trailing space.
        const auto named = [](const char* verb, const std::string& name) {
            return name.empty() ? QString::fromLatin1(verb)
                                : QString::fromLatin1(verb) + QLatin1Char(' ') + toQt(name);
        };
        undo_->setText(named("&Undo", app_.history.UndoName()));
        undo_->setEnabled(app_.history.CanUndo());
        redo_->setText(named("&Redo", app_.history.RedoName()));
        redo_->setEnabled(app_.history.CanRedo());
        // The message is cleared once shown; otherwise each later refresh would show it again and
        // restart its 10 seconds. While it stands, it covers the hint, which was added as an
        // ordinary status bar widget and returns afterwards.
        if (!app_.statusMessage.empty()) {
            win_.statusBar()->showMessage(toQt(app_.statusMessage), 10000);
            app_.statusMessage.clear();
        }
        // Only the Composition cell of the first line is looked at: while it is empty the formula
        // counts as not begun, even if a later line is filled.
        hint_->setText(f.StringGrid1.Cell(form1::FormulaCol::Composition, form1::kFirstLine).empty()
                           ? QStringLiteral("Click a formula line, or choose Add_Fragment, to "
                                            "choose a fragment from the library.")
                           : QStringLiteral("Click a Scale to change the number of units, another "
                                            "cell to change the fragment; then Found_Matching or "
                                            "Mass_Spec."));
    }

  private:
    App& app_;
    QMainWindow win_;
    // The grids are made with a parent inside win_, and this class deletes none of them; they are
    // usable only as long as win_ is.
    GridView *grid1_, *grid2_, *grid3_, *grid4_, *grid5_;
    EditView* weight_;
    CheckView* correlate_;
    FormulaBar* formulaBar_;
    WorksheetMenu* worksheet_;
    QAction *undo_, *redo_;
    QLabel* hint_;
};

}  // namespace

// Unit1 is local to this file, so other files make one through this function. The caller owns the
// result, and `app` must outlive it, as the window keeps a reference.
std::unique_ptr<Unit> makeUnit1(App& app) { return std::make_unique<Unit1>(app); }

}  // namespace tess::ui
