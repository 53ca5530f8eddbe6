#pragma once
// File > Export Picture... and File > Export Table... of the isotope window, and the clipboard
// entry of Copy with the picture and the table side by side.
#include <QMainWindow>
#include <QMenu>
#include <functional>
#include <optional>
#include <string>

#include "isotopes/Export.h"

namespace tess {
class Workspace;
}

namespace tess::ui {

class App;

struct PictureRequest {
    enum Format { Png, Svg };
    std::string path;
    Format format = Png;
    int width = 1116;       // units of the picture: pixels at 96 per inch
    int dpi = kDefaultDpi;  // PNG only: 96 (1x), 192 (2x) or 300
    static constexpr int kDefaultDpi = 96;
};

struct TableRequest {
    std::string path;
    form11::TableRows rows = form11::TableRows::Plotted;
};

// Binding tests answer the export dialogs themselves instead of waiting for a user.
struct ExportHooks {
    std::function<std::optional<PictureRequest>()> picture;
    std::function<std::optional<TableRequest>()> table;
};
ExportHooks& exportHooks();

// Writes the picture the window shows, laid out at the request's width (the height keeps the
// window picture's proportions), as PNG or SVG. Throws InOutError when the file cannot be written.
void ExportPicture(Workspace& ws, const PictureRequest& request);

// The two commands: the "no pattern yet" message before a pattern is drawn, else the dialogs
// (which start in the user's documents folder), then the file.
void ExportPicture1Click(App& app);
void ExportTable1Click(App& app);

// Puts "Export Picture..." and "Export Table..." into the isotope window's File menu, before Copy.
void addExportActions(App& app, QMainWindow& window, QMenu* file);

}  // namespace tess::ui
