// "Fragment", the fragment library: group and fragment selectors, the edited fragment's counts in
// the element grid, the Group_File_Edition buttons and the fragment table of the current group.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <functional>

#include "Anchors.h"
#include "Binding.h"
#include "GridView.h"
#include "Text.h"
#include "core/NumberText.h"
#include "fragments/Library.h"
#include "fragments/TypedComposition.h"

namespace tess::ui {

namespace {

const QString kHint = QStringLiteral(
    "Click a fragment to choose it, then OK to place it in the formula line. Type a formula in "
    "the Composition box, or click a count in the Scl row, to change it; Update and SaveToFile "
    "keep the change.");

class Unit3 : public Unit {
  public:
    explicit Unit3(App& app) : app_(app), w_(app.mainWindow(), Qt::Window) {
        TForm3& f = app.ws.Form3;
        w_.setWindowTitle(QStringLiteral("Fragment"));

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
        // The group's file name comes from the library, never from typing: a typed Group would
        // make SaveToFile write wherever the text points.
        group_->setReadOnly(true);
        QObject::connect(group_, &EditView::clicked, &w_, [this] { run(form3::GroupClick); });
        // A click opens the fragment pick list beside the window and leaves the box ready for
        // typing: a formula typed there (C10H8N2, (bpy)) fills the counts on Enter or on leaving
        // the box.
        QObject::connect(composition_, &EditView::clicked, &w_, [this] {
            run(form3::CompositionClick);
            composition_->setFocus(Qt::MouseFocusReason);
        });
        QObject::connect(composition_, &QLineEdit::editingFinished, &w_, [this] {
            const std::string typed = app_.ws.Form3.Composition.Text;
            app_.runCommand("Type composition " + typed,
                            [this] { form3::CompositionTyped(app_.ws); });
        });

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
        // SaveToFile says what it wrote in the window's status line.
        button(box, "Save", "SaveToFile", 552, 32, [this] { saveToFile(); });

        grid2_ = new GridView(f.StringGrid2, &w_, 0, 0, {404, 64, 64, 45, 64});
        grid2_->setObjectName(QStringLiteral("StringGrid2"));
        place(grid2_, 6, 279, 810, 362);
        QObject::connect(grid2_, &GridView::selectCell, grid2_, [this](int c, int r) {
            app_.runCommand([this, c, r] { form3::StringGrid2SelectCell(app_.ws, c, r); });
        });
        QObject::connect(grid2_, &GridView::doubleClicked, grid2_,
                         [this] { run(form3::StringGrid2DblClick); });
        // The highlighted fragment is the one OK places: a click (or the arrow keys) chooses
        // it as a double click does, and fills the boxes as the fragment number does.
        QObject::connect(grid2_, &GridView::clicked, grid2_,
                         [this] { run(form3::StringGrid2DblClick); });
        grid1_->setFitContents(true);
        grid2_->setFitContents(true);
        // The fragment table keeps no header row; the view names its columns: the fragment's
        // name, then the element symbols of the element grid.
        grid2_->setColumnLabels([this](int col) {
            if (col == form3::FragmentCol::Name) return QStringLiteral("Fragment");
            return toQt(Trim(app_.ws.Form3.StringGrid1.Cell(col, form3::ElementGridRow::Symbol)));
        });

        // The boxes have no captions of their own.
        tip(spin1_, "Group number");
        tip(group_, "Group file: click, or press Space, to pick another group");
        tip(spin2_, "Fragment number in the group");
        tip(composition_,
            "Composition of the fragment: type a formula (C10H8N2, (bpy)) and press Enter to "
            "fill the counts, or click to pick a fragment from a list");
        tip(fragment_,
            "Name of the fragment: Update stores a changed name in the group, "
            "SaveToFile writes the group file");
        tip(grid1_,
            "Atoms of each element in the fragment: click a count in the Scl row to "
            "change it");
        tip(grid2_, "The fragments of the group: click one to choose it");

        hint_ = new QLabel(kHint, &w_);
        hint_->setObjectName(QStringLiteral("Hint"));
        hint_->setWordWrap(true);
        place(hint_, 8, 645, 805, 40);

        // The tables take what the user adds to the window; the boxes and buttons keep their
        // places.
        auto* anchors = new AnchorLayout(&w_, QSize(L(821), L(690)));
        anchors->add(fragment_, {0, 1, 0, 0});
        anchors->add(grid1_, {0, 1, 0, 0.3});
        anchors->add(box, {0, 1, 0.3, 0});
        anchors->add(grid2_, {0, 1, 0.3, 0.7});
        anchors->add(hint_, {0, 1, 1, 0});
    }

    QWidget* window() override { return &w_; }

    void beforeCommand() override { status_.clear(); }

    void refresh() override {
        TForm3& f = app_.ws.Form3;
        // The status line: what the last command saved, else what to do next.
        const QString line = status_.empty() ? kHint : toQt(status_);
        if (hint_->text() != line) hint_->setText(line);
        spin1_->refresh();
        spin2_->refresh();
        group_->refresh();
        composition_->refresh();
        fragment_->refresh();
        grid1_->refresh();
        grid1_->setSelected(f.Sel1.Col, f.Sel1.Row);
        grid2_->refresh();
        // The highlight is the fragment the boxes show, whoever chose it.
        grid2_->setSelected(f.Sel2.Col, f.SpinEdit2.Value() - 1);
    }

  private:
    void run(void (*handler)(Workspace&)) {
        app_.runCommand([this, handler] { handler(app_.ws); });
    }

    // The group was written when the file's identity changed without the user choosing to
    // reload it instead ("Reload" when another program had changed it meanwhile).
    void saveToFile() {
        app_.runCommand([this] {
            TForm3& f = app_.ws.Form3;
            const auto identity = f.loadedIdentity;
            const int asked = app_.platform.questionsAsked;
            const std::string group = f.Group.Text;
            form3::SaveClick(app_.ws);
            const bool overwrote =
                app_.platform.questionsAsked == asked || app_.platform.lastAnswer == 0;
            if (f.loadedIdentity != identity && overwrote) {
                const int n = f.StringGrid2.RowCount();
                status_ =
                    "Saved " + group + ": " + IntToStr(n) + (n == 1 ? " fragment" : " fragments");
            }
        });
    }

    void button(QWidget* parent, const char* name, const char* caption, int left, int top,
                void (*handler)(Workspace&)) {
        button(parent, name, caption, left, top, [this, handler] { run(handler); });
    }

    void button(QWidget* parent, const char* name, const char* caption, int left, int top,
                std::function<void()> action) {
        auto* b = new QPushButton(QString::fromLatin1(caption), parent);
        b->setObjectName(QString::fromLatin1(name));
        place(b, left, top, 75, 25);
        // Our font runs wider than the original's: "New Group" keeps its caption whole.
        const int need = b->fontMetrics().horizontalAdvance(b->text()) + L(16);
        if (need > b->width()) b->resize(need, b->height());
        QObject::connect(b, &QPushButton::clicked, &w_, std::move(action));
    }

    static void tip(QWidget* w, const char* text) {
        w->setToolTip(QString::fromUtf8(text));
        w->setAccessibleName(QString::fromUtf8(text).section(QLatin1Char(':'), 0, 0));
    }

    App& app_;
    QWidget w_;
    QLabel* hint_;
    std::string status_;  // what the last command saved, for the status line
    SpinEditView *spin1_, *spin2_;
    EditView *group_, *composition_, *fragment_;
    GridView *grid1_, *grid2_;
};

}  // namespace

std::unique_ptr<Unit> makeUnit3(App& app) { return std::make_unique<Unit3>(app); }

}  // namespace tess::ui
