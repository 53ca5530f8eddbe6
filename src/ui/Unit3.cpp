// "Fragment", the fragment library: group and fragment selectors, the edited fragment's counts in
// the element grid, the Group_File_Edition buttons and the fragment table of the current group.
#include <QGroupBox>
#include <QPushButton>

#include "Binding.h"
#include "GridView.h"
#include "fragments/Library.h"

namespace tess::ui {

namespace {

class Unit3 : public Unit {
  public:
    explicit Unit3(App& app) : app_(app), w_(app.mainWindow(), Qt::Window) {
        TForm3& f = app.ws.Form3;
        w_.setWindowTitle(QStringLiteral("Fragment"));
        w_.setFixedSize(L(821), L(650));

        spin1_ = new SpinEditView(app, f.SpinEdit1, &w_, 8, 8, 70);
        spin1_->setObjectName(QStringLiteral("SpinEdit1"));
        group_ = new EditView(f.Group, &w_, 79, 9, 121);
        group_->setObjectName(QStringLiteral("Group"));
        spin2_ = new SpinEditView(app, f.SpinEdit2, &w_, 8, 40, 70);
        spin2_->setObjectName(QStringLiteral("SpinEdit2"));
        composition_ = new EditView(f.Composition, &w_, 79, 40, 173);
        composition_->setObjectName(QStringLiteral("Composition"));
        fragment_ = new EditView(f.Fragment, &w_, 258, 39, 418);
        fragment_->setObjectName(QStringLiteral("Fragment"));
        // The group's file name and the composition come from the library, never from typing: a
        // typed Group would make SaveToFile write wherever the text points.
        group_->setReadOnly(true);
        composition_->setReadOnly(true);
        QObject::connect(group_, &EditView::clicked, &w_, [this] { run(form3::GroupClick); });
        QObject::connect(composition_, &EditView::clicked, &w_,
                         [this] { run(form3::CompositionClick); });

        button(&w_, "OK", "OK", 254, 8, form3::OKClick);
        button(&w_, "Delete", "Delete", 334, 8, form3::DeleteClick);
        button(&w_, "Cancel", "Cancel", 415, 8, form3::CancelClick);

        grid1_ = new GridView(f.StringGrid1, &w_, 1, 1, {64});
        grid1_->setObjectName(QStringLiteral("StringGrid1"));
        place(grid1_, 6, 72, 809, 120);
        QObject::connect(grid1_, &GridView::selectCell, grid1_, [this](int c, int r) {
            app_.runCommand([this, c, r] { form3::StringGrid1SelectCell(app_.ws, c, r); });
        });
        QObject::connect(grid1_, &GridView::mouseDown, grid1_, [this](int x, int y) {
            app_.runCommand([this, x, y] { form3::StringGrid1MouseDown(app_.ws, x, y); });
        });
        QObject::connect(grid1_, &GridView::clicked, grid1_,
                         [this] { run(form3::StringGrid1Click); });

        auto* box = new QGroupBox(QStringLiteral("Group_File_Edition"), &w_);
        box->setObjectName(QStringLiteral("Group_File_Edition"));
        place(box, 8, 192, 809, 81);
        button(box, "NewGroup", "New Group", 164, 32, form3::NewGroupClick);
        button(box, "Remove", "Remove", 309, 32, form3::RemoveClick);
        button(box, "New", "New", 390, 32, form3::NewClick);
        button(box, "Update", "Update", 471, 32, form3::UpdateClick);
        button(box, "Save", "SaveToFile", 552, 32, form3::SaveClick);

        grid2_ = new GridView(f.StringGrid2, &w_, 0, 0, {404, 64, 64, 45, 64});
        grid2_->setObjectName(QStringLiteral("StringGrid2"));
        place(grid2_, 6, 279, 810, 362);
        QObject::connect(grid2_, &GridView::selectCell, grid2_, [this](int c, int r) {
            app_.runCommand([this, c, r] { form3::StringGrid2SelectCell(app_.ws, c, r); });
        });
        QObject::connect(grid2_, &GridView::doubleClicked, grid2_,
                         [this] { run(form3::StringGrid2DblClick); });
    }

    QWidget* window() override { return &w_; }

    void refresh() override {
        TForm3& f = app_.ws.Form3;
        spin1_->refresh();
        spin2_->refresh();
        group_->refresh();
        composition_->refresh();
        fragment_->refresh();
        grid1_->refresh();
        grid1_->setSelected(f.Sel1.Col, f.Sel1.Row);
        grid2_->refresh();
        grid2_->setSelected(f.Sel2.Col, f.Sel2.Row);
    }

  private:
    void run(void (*handler)(Workspace&)) {
        app_.runCommand([this, handler] { handler(app_.ws); });
    }

    void button(QWidget* parent, const char* name, const char* caption, int left, int top,
                void (*handler)(Workspace&)) {
        auto* b = new QPushButton(QString::fromLatin1(caption), parent);
        b->setObjectName(QString::fromLatin1(name));
        place(b, left, top, 75, 25);
        QObject::connect(b, &QPushButton::clicked, &w_, [this, handler] { run(handler); });
    }

    App& app_;
    QWidget w_;
    SpinEditView *spin1_, *spin2_;
    EditView *group_, *composition_, *fragment_;
    GridView *grid1_, *grid2_;
};

}  // namespace

std::unique_ptr<Unit> makeUnit3(App& app) { return std::make_unique<Unit3>(app); }

}  // namespace tess::ui
