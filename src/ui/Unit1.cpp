// The main window: the formula, its element list, atom counts, totals and results.
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "Binding.h"
#include "GridView.h"
#include "composition/Editing.h"
#include "composition/HandOff.h"
#include "fitting/Fitting.h"

namespace tess::ui {

namespace {

const char* const kAbout =
    "Tessaline\n"
    "Formula weight, elemental analysis and isotope pattern calculator for chemists who "
    "characterise new compounds.\n\n"
    "Build the formula from the fragment library, fit the Scales to found CHN values with "
    "Found_Matching, and see the isotope pattern with Mass_Spec.\n\n"
    "Written by the Tessaline developers.\n"
    "Atomic weights: CIAAW 2021/2024; isotopic compositions: IUPAC.\n"
    "Version 2026-12-16";

class Unit1 : public Unit {
public:
    explicit Unit1(App& app) : app_(app) {
        TForm1& f = app.ws.Form1;
        win_.setWindowTitle(QStringLiteral("Tessaline 2026"));
        auto* client = new QWidget(&win_);
        win_.setCentralWidget(client);
        client->setFixedSize(L(1027), L(583));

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
        label->adjustSize();
        // Our font runs wider than the original's; end the label just before the box it names.
        label->move(std::min(L(759), L(856) - label->width() - L(6)), L(252));
        weight_ = new EditView(f.Weight, client, 856, 249, 121);
        weight_->setReadOnly(true);
        weight_->setObjectName(QStringLiteral("Weight"));
        correlate_ = new CheckView(f.Correlate_with_MS, QStringLiteral("Correlate_with_MS"), client, 792, 311);

        auto* memo = new QPlainTextEdit(client);
        place(memo, 689, 401, 323, 168);
        memo->setReadOnly(true);
        memo->setPlainText(QString::fromUtf8(kAbout));
        memo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #ccffcc; }"));

        QObject::connect(grid1_, &GridView::selectCell, grid1_, [this](int c, int r) {
            app_.runCommand([this, c, r] { form1::StringGrid1SelectCell(app_.ws, c, r); });
        });
        QObject::connect(grid1_, &GridView::mouseDown, grid1_, [this](int x, int y) {
            app_.runCommand([this, x, y] { form1::StringGrid1MouseDown(app_.ws, x, y); });
        });
        QObject::connect(grid1_, &GridView::clicked, grid1_,
                         [this] { app_.runCommand([this] { form1::StringGrid1Click(app_.ws); }); });

        QMenuBar* bar = win_.menuBar();
        QMenu* file = bar->addMenu(QStringLiteral("File"));
        file->addAction(QStringLiteral("Open"));  // no action, as in the original
        file->addAction(QStringLiteral("Save"));
        file->addAction(QStringLiteral("Exit"), &win_, [this] { app_.runCommand([this] { Exit1Click(app_.ws); }); });
        bar->addAction(QStringLiteral("Add_Fragment"), &win_,
                       [this] { app_.runCommand([this] { form1::AddFragment1Click(app_.ws); }); });
        bar->addAction(QStringLiteral("Found_Matching"), &win_,
                       [this] { app_.runCommand([this] { form1::FoundMatching1Click(app_.ws); }); });
        bar->addAction(QStringLiteral("Mass_Spec"), &win_,
                       [this] { app_.runCommand([this] { form1::Mass_SpecClick(app_.ws); }); });
        win_.adjustSize();
    }

    QWidget* window() override { return &win_; }

    void refresh() override {
        TForm1& f = app_.ws.Form1;
        for (GridView* g : {grid1_, grid2_, grid3_, grid4_, grid5_}) g->refresh();
        grid1_->setSelected(f.SpinEdit1.Value(), f.SpinEdit2.Value());
        weight_->refresh();
        correlate_->refresh();
    }

private:
    App& app_;
    QMainWindow win_;
    GridView *grid1_, *grid2_, *grid3_, *grid4_, *grid5_;
    EditView* weight_;
    CheckView* correlate_;
};

}  // namespace

std::unique_ptr<Unit> makeUnit1(App& app) { return std::make_unique<Unit1>(app); }

}  // namespace tess::ui
