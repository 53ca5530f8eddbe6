/*
 * Joins the isotope window's row of peak controls to the state in Form11.measured, and gives
 * QtPlatform its clipboard. The constructor builds the widgets; buttons, the Return key and menu
 * entries hand their work to the form11 functions through app_.runCommand. Nothing here copies the
 * results onto the widgets after a command: that is left to refresh(), which reads the whole state
 * again and sets texts, height, visibility and enabled buttons from it.
 */
#include "MeasuredPanel.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

#include "Binding.h"
#include "GridView.h"
#include "Text.h"
#include "isotopes/Measured.h"

namespace tess::ui {

// No value means that the clipboard holds no text at all, such as only a picture; an empty text
// still comes back as an empty string. The bytes are UTF-8.
std::optional<std::string> QtPlatform::ClipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return std::nullopt;
    return data->text().toUtf8().toStdString();
}

void QtPlatform::CopyText(const std::string& text) {
    QGuiApplication::clipboard()->setText(toQt(text));
}

namespace {
// The panel's height, laid out: a row of buttons and a sentence; with a list, also what was read
// and the per-peak table beside them.
constexpr int kEmptyHeight = 62;
// Room for the lowest widget: the reading label starts at 98 and is 34 high, so it ends at 132,
// while the table ends at 130.
constexpr int kFullHeight = 132;
}  // namespace

// The widgets are children of the panel, which deletes them; these are only pointers for refresh()
// and openPeaks(). lastFolder is empty until a file has been chosen.
struct MeasuredPanel::Parts {
    EditView* tolerance = nullptr;
    QLabel* sentence = nullptr;
    QLabel* reading = nullptr;
    GridView* table = nullptr;
    QPushButton* copy = nullptr;
    QPushButton* clear = nullptr;
    QString lastFolder;
};

MeasuredPanel::MeasuredPanel(App& app, QWidget* parent)
    : QWidget(parent), app_(app), parts_(new Parts) {
    setObjectName(QStringLiteral("MeasuredPanel"));
    form11::MeasuredPeaks& m = app.ws.Form11.measured;
    // One row until a list is read: the plot keeps the room of the per-peak table that is not
    // there (on a small screen it is what lets the whole window fit).
    setFixedHeight(L(kEmptyHeight));

    // The handler is captured by value because the click comes long after the constructor has
    // returned. The button is returned so that those which refresh() enables or disables can be
    // kept.
    auto button = [this](const char* name, const QString& caption, int left, int width,
                         std::function<void()> handler) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        place(b, left, 4, width, 31);
        QObject::connect(b, &QPushButton::clicked, b,
                         [this, handler] { app_.runCommand(handler); });
        return b;
    };
    button("PastePeaks", QStringLiteral("&Paste Peaks"), 10, 100,
           [this] { form11::PastePeaksClick(app_.ws); });
    // Not made by the helper above: openPeaks() shows its file dialog first and starts a command
    // only once a file is chosen.
    auto* open = new QPushButton(QStringLiteral("&Open Peaks\u2026"), this);
    open->setObjectName(QStringLiteral("OpenPeaks"));
    place(open, 115, 4, 100, 31);
    QObject::connect(open, &QPushButton::clicked, this, [this] { openPeaks(); });
    parts_->clear = button("ClearPeaks", QStringLiteral("C&lear"), 220, 60,
                           [this] { form11::ClearPeaksClick(app_.ws); });

    auto* tolLabel = new QLabel(QStringLiteral("&Tolerance (ppm):"), this);
    tolLabel->move(L(292), L(11));
    tolLabel->adjustSize();
    parts_->tolerance = new EditView(m.Tolerance, this, 410, 7, 50);
    parts_->tolerance->setObjectName(QStringLiteral("MatchTolerance"));
    // The label's mnemonic, Alt+T, moves the focus to the edit box through this link.
    tolLabel->setBuddy(parts_->tolerance);
    QObject::connect(parts_->tolerance, &QLineEdit::returnPressed, this,
                     [this] { app_.runCommand([this] { form11::MatchToleranceApply(app_.ws); }); });
    button("ApplyTolerance", QStringLiteral("Appl&y"), 465, 55,
           [this] { form11::MatchToleranceApply(app_.ws); });
    parts_->copy = button("CopyMatch", QStringLiteral("Cop&y Result"), 525, 80,
                          [this] { form11::CopyMatchClick(app_.ws); });

    parts_->sentence = new QLabel(this);
    parts_->sentence->setObjectName(QStringLiteral("MatchSentence"));
    parts_->sentence->setWordWrap(true);
    parts_->sentence->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    parts_->sentence->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label reaches down to 98, so in the one-row panel of height 62 only its top 22 units
    // show.
    place(parts_->sentence, 10, 40, 595, 58);
    parts_->reading = new QLabel(this);
    parts_->reading->setObjectName(QStringLiteral("MatchReading"));
    parts_->reading->setWordWrap(true);
    parts_->reading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    parts_->reading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    parts_->reading->setForegroundRole(QPalette::PlaceholderText);
    place(parts_->reading, 10, 98, 595, 34);

    parts_->table = new GridView(m.Table, this, 1, 0, {90, 105, 60, 95, 70, 85});
    parts_->table->setObjectName(QStringLiteral("MatchTable"));
    place(parts_->table, 612, 4, 573, 126);
    // Must come last, since it uses the widgets stored in parts_ above.
    refresh();
}

// Cancelling the dialog gives an empty path and changes nothing, not even the remembered folder.
void MeasuredPanel::openPeaks() {
    const QString path = QFileDialog::getOpenFileName(
        window(), QStringLiteral("Open Peaks"), parts_->lastFolder,
        QStringLiteral("Peak lists (*.txt *.csv *.tsv *.xy *.asc *.dat);;All files (*)"));
    if (path.isEmpty()) return;
    // Remembered before the file is read, so the next dialog starts here whatever comes of the
    // reading.
    parts_->lastFolder = QFileInfo(path).absolutePath();
    const std::string p = path.toLocal8Bit().toStdString();
    app_.runCommand([this, p] { form11::OpenPeaksClick(app_.ws, p); });
}

// Both entries go in front of the same action, so they end up in the order of the calls: Paste,
// then Open. A null `before` makes insertAction append them, and then no separator is added.
void MeasuredPanel::addActions(QMenu* file, QAction* before) {
    auto* paste = new QAction(QStringLiteral("Paste Peaks"), file);
    paste->setObjectName(QStringLiteral("Paste Peaks"));
    QObject::connect(paste, &QAction::triggered, this,
                     [this] { app_.runCommand([this] { form11::PastePeaksClick(app_.ws); }); });
    auto* open = new QAction(QStringLiteral("Open Peaks\u2026"), file);
    open->setObjectName(QStringLiteral("Open Peaks"));
    QObject::connect(open, &QAction::triggered, this, [this] { openPeaks(); });
    file->insertAction(before, paste);
    file->insertAction(before, open);
    if (before) file->insertSeparator(before);
}

// Can be called at any time after construction: it works from the current state alone, and
// replaces label texts and the height only where they differ.
void MeasuredPanel::refresh() {
    const form11::MeasuredPeaks& m = app_.ws.Form11.measured;
    parts_->tolerance->refresh();
    const QString sentence = toQt(m.loaded ? m.Sentence : std::string(form11::kNoPeaksText));
    if (parts_->sentence->text() != sentence) parts_->sentence->setText(sentence);
    const QString reading =
        toQt(m.reading + (m.matched ? " Calculated: " + m.calculatedFrom + "." : std::string()));
    if (parts_->reading->text() != reading) parts_->reading->setText(reading);
    // What was read is enough to open the full height, even with no list loaded; the table still
    // waits for a match.
    const bool more = m.loaded || m.matched || !reading.isEmpty();
    const int height = L(more ? kFullHeight : kEmptyHeight);
    // setFixedHeight sets both limits, so both are compared.
    if (minimumHeight() != height || maximumHeight() != height) setFixedHeight(height);
    parts_->reading->setVisible(more);
    parts_->table->setVisible(m.matched);
    // Without a match the hidden table keeps its old rows; they are renewed here before they can
    // be seen again.
    if (m.matched) parts_->table->refresh();
    parts_->copy->setEnabled(m.loaded);
    parts_->clear->setEnabled(m.loaded);
}

}  // namespace tess::ui
