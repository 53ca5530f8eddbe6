/*
 * Collects the choices for exporting the isotope picture or table, then writes the file; the
 * clipboard entry for Copy is built here too. A menu action runs its handler through
 * App::runCommand, so a PlatformError thrown on the way ends in a message box. The handler first
 * checks that the workspace is ready to export, then takes a request from a test hook or from the
 * dialogs. Cancelling a dialog gives an empty optional, and the handler then ends without writing.
 */
#include "ExportDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QMimeData>
#include <QSpinBox>
#include <QStandardPaths>
#include <cmath>

#include "Binding.h"
#include "PictureExport.h"
#include "QtCanvas.h"
#include "Text.h"
#include "app/Workspace.h"
#include "isotopes/PlotLayout.h"

namespace tess::ui {

namespace {

// Export dialogs start in the user's documents folder (the home folder where there is none).
QString documentsFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Some systems report a documents folder that was never created, so the path is tested for
    // existence as well as for being empty.
    if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::homePath();
    return dir;
}

// A file name from the formula: "[Ru(bpy)3]Cl2" stays readable, characters that file systems or
// shells dislike become '_'.
QString suggestedName(const Workspace& ws, const char* extension) {
    QString name;
    for (const QChar ch : toQt(Trim(ws.Form11.Formula.Text))) {
        // Letters and digits of every script pass, not just ASCII. "C6H6/D2O" becomes "C6H6_D2O",
        // because the slash would otherwise be read as a folder separator.
        const bool keep = ch.isLetterOrNumber() || QStringLiteral("()[]-_.+").contains(ch);
        name += keep ? ch : QLatin1Char('_');
    }
    // A blank formula would leave a name made of the extension alone, such as ".png".
    if (name.isEmpty()) name = QStringLiteral("isotope-pattern");
    return QDir(documentsFolder()).filePath(name + QLatin1Char('.') + QLatin1String(extension));
}

// The active window is null while no window of the program has the focus; window 11 then serves as
// parent and is built on demand if it does not exist yet.
QWidget* dialogParent(App& app) {
    QWidget* parent = QApplication::activeWindow();
    return parent ? parent : app.window(11);
}

// Adds the extension of the chosen format when the name has none.
std::string withExtension(QString path, const char* extension) {
    // A suffix the user typed is kept, even one of another format: "run" becomes "run.png", while
    // "run.jpg" stays as it is and still receives the chosen format.
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + QLatin1String(extension);
    return toBytes(path);
}

// Two modal steps: the options, then the file name. Cancel in either returns nullopt. The option
// widgets belong to the dialog on the stack, so their values can still be read after exec returns.
std::optional<PictureRequest> askPicture(App& app) {
    QWidget* parent = dialogParent(app);
    QDialog options(parent);
    options.setWindowTitle(QStringLiteral("Export Picture"));
    auto* form = new QFormLayout(&options);
    auto* format = new QComboBox(&options);
    format->addItems({QStringLiteral("PNG image"), QStringLiteral("SVG drawing")});
    auto* width = new QSpinBox(&options);
    width->setRange(200, 20000);
    width->setValue(1116);
    width->setSuffix(QStringLiteral(" px"));
    auto* resolution = new QComboBox(&options);
    resolution->addItem(QStringLiteral("1\u00d7 (96 dpi)"), 96);
    resolution->addItem(QStringLiteral("2\u00d7 (192 dpi)"), 192);
    resolution->addItem(QStringLiteral("300 dpi, for print"), 300);
    form->addRow(QStringLiteral("Format:"), format);
    form->addRow(QStringLiteral("Width:"), width);
    form->addRow(QStringLiteral("Resolution:"), resolution);
    // Index 0 is PNG, as in the addItems order above. The dpi goes to the PNG renderer only, so
    // the choice is greyed out for SVG.
    QObject::connect(format, &QComboBox::currentIndexChanged, resolution,
                     [resolution](int i) { resolution->setEnabled(i == 0); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &options);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &options, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &options, &QDialog::reject);
    form->addRow(buttons);
    if (options.exec() != QDialog::Accepted) return std::nullopt;

    PictureRequest r;
    r.format = format->currentIndex() == 0 ? PictureRequest::Png : PictureRequest::Svg;
    r.width = width->value();
    // The number stored with the item is read, not its caption, so captions can be reworded
    // freely.
    r.dpi = resolution->currentData().toInt();
    const char* ext = r.format == PictureRequest::Png ? "png" : "svg";
    const QString filter = r.format == PictureRequest::Png ? QStringLiteral("PNG image (*.png)")
                                                           : QStringLiteral("SVG drawing (*.svg)");
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export Picture"),
                                                      suggestedName(app.ws, ext), filter);
    if (path.isEmpty()) return std::nullopt;
    r.path = withExtension(path, ext);
    return r;
}

std::optional<TableRequest> askTable(App& app) {
    QWidget* parent = dialogParent(app);
    const QStringList choices = {QStringLiteral("The bins of the plotted range"),
                                 QStringLiteral("All significant bins (above 0.001 %)")};
    bool ok = false;
    // The list is not editable, so the returned text is one of the choices and can be compared
    // with choices[0] below.
    const QString choice = QInputDialog::getItem(parent, QStringLiteral("Export Table"),
                                                 QStringLiteral("Rows:"), choices, 0, false, &ok);
    if (!ok) return std::nullopt;
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export Table"),
                                                      suggestedName(app.ws, "csv"),
                                                      QStringLiteral("CSV table (*.csv)"));
    if (path.isEmpty()) return std::nullopt;
    TableRequest r;
    r.path = withExtension(path, "csv");
    r.rows = choice == choices[0] ? form11::TableRows::Plotted : form11::TableRows::Significant;
    return r;
}

}  // namespace

// A function-local static handed out by reference: what a test assigns stays in force for later
// commands until it is reset. Empty hooks mean the real dialogs.
ExportHooks& exportHooks() {
    static ExportHooks hooks;
    return hooks;
}

void ExportPicture(Workspace& ws, const PictureRequest& r) {
    const Canvas& window = ws.platform.SpectrumCanvas();
    // Width times the window's height over its width, rounded: a canvas of 800 by 400 at width
    // 1116 gives 558. The inner max prevents a division by zero for a canvas without width, and
    // the outer one keeps at least one row for a very flat canvas.
    const int height =
        std::max(1, static_cast<int>(std::lround(static_cast<double>(r.width) * window.Height() /
                                                 std::max(1, window.Width()))));
    const PlotLayout layout = form11::LayoutAsDrawn(ws, r.width, height);
    if (r.format == PictureRequest::Svg)
        WritePictureFile(r.path, RenderSvg(layout, layout.title.text));
    else
        WritePictureFile(r.path, PngBytes(RenderPng(layout, r.dpi)));
}

void ExportPicture1Click(App& app) {
    // Checked before any dialog opens, so the user is not asked for a file name when there is
    // nothing to write.
    if (!form11::ExportReady(app.ws)) return;
    const auto request = exportHooks().picture ? exportHooks().picture() : askPicture(app);
    if (request) ExportPicture(app.ws, *request);
}

void ExportTable1Click(App& app) {
    if (!form11::ExportReady(app.ws)) return;
    const auto request = exportHooks().table ? exportHooks().table() : askTable(app);
    if (request) form11::ExportTable(app.ws, request->path, request->rows);
}

void addExportActions(App& app, QMainWindow& window, QMenu* file) {
    QAction* copy = nullptr;
    // With no action of that name copy stays null, and insertAction then appends to the end of the
    // menu.
    for (QAction* a : file->actions())
        if (a->objectName() == QLatin1String("Copy")) copy = a;
    auto add = [&](const QString& text, const char* name, void (*handler)(App&)) {
        auto* a = new QAction(text, &window);
        a->setObjectName(QLatin1String(name));
        // The slot outlives this call, so it keeps its own copy of the handler pointer and refers
        // only to app, which must outlive the window.
        QObject::connect(a, &QAction::triggered, &window,
                         [&app, handler] { app.runCommand([&app, handler] { handler(app); }); });
        file->insertAction(copy, a);
    };
    // Both go in directly before Copy, so the order of these two calls is the order in the menu.
    add(QStringLiteral("Export Picture\u2026"), "ExportPicture", ExportPicture1Click);
    add(QStringLiteral("Export Table\u2026"), "ExportTable", ExportTable1Click);
}

// Copy: the picture for an image program and the table for a spreadsheet, in one clipboard entry.
void QtPlatform::CopyPictureAndText(const Canvas& picture, const std::string& text) {
    auto* data = new QMimeData;
    // Only a QtCanvas can supply an image; for another kind of canvas the entry holds the text
    // alone.
    if (auto* c = dynamic_cast<const QtCanvas*>(&picture)) data->setImageData(c->picture());
    data->setText(toQt(text));
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace tess::ui
