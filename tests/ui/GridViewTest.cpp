// A grid lays itself out as a plain QTableView with Qt's own header does: the same header height
// and viewport whatever the font, and columns widened to exactly the widths Qt measures for their
// texts, for texts that fit the design width, texts just too wide for it, kerned and non-Latin
// texts, long headers and hidden headers. Which texts fit depends on the machine's fonts: the
// tests measure them with the fonts they find and never assume one.
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Binding.h"
#include "GridView.h"
#include "core/CellGrid.h"

using tess::CellGrid;
using tess::ui::GridView;

namespace {

// Qt's own table over the grid's model, sized and shaped as the grid's design says: the oracle.
// Fitted, its column widths are the design widths widened to what Qt measures for each column's
// texts and header.
struct PlainTable {
    QWidget window;
    QTableView view{&window};

    PlainTable(GridView& grid, const std::vector<int>& designWidths, bool fit = true) {
        view.setModel(grid.model());
        // The fonts the grid and its header have, set in full.
        const auto full = [](QFont font) {
            font.setResolveMask(QFont::AllPropertiesResolved);
            return font;
        };
        view.setFont(full(grid.font()));
        view.horizontalHeader()->setFont(full(grid.horizontalHeader()->font()));
        view.setWordWrap(false);
        view.horizontalHeader()->setVisible(grid.horizontalHeader()->isVisible());
        view.horizontalHeader()->setFixedHeight(grid.horizontalHeader()->height());
        view.horizontalHeader()->setMinimumSectionSize(
            grid.horizontalHeader()->minimumSectionSize());
        view.horizontalHeader()->setSectionsClickable(false);
        view.horizontalHeader()->setHighlightSections(false);
        view.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.verticalHeader()->setVisible(false);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
        view.setGeometry(grid.geometry());
        window.resize(grid.window()->size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            view.setColumnWidth(c, designWidths[static_cast<size_t>(c)]);
        for (int c = 0; fit && c < grid.model()->columnCount(); ++c) {
            const int need = std::max(static_cast<QAbstractItemView&>(view).sizeHintForColumn(c),
                                      view.horizontalHeader()->sectionSizeHint(c));
            view.setColumnWidth(c, std::max(designWidths[static_cast<size_t>(c)], need));
        }
        // Both tables finish laying themselves out.
        QCoreApplication::processEvents();
    }
};

// Texts in one column each: digits from one to fourteen (the design width falls among them),
// kerned pairs, wide and narrow letters, a decimal comma, non-Latin text, and an empty column.
const std::vector<std::string>& CellTexts() {
    static const std::vector<std::string> texts = {"1",
                                                   "12",
                                                   "123",
                                                   "1234",
                                                   "12345",
                                                   "123456",
                                                   "1234567",
                                                   "12345678",
                                                   "123456789",
                                                   "1234567890",
                                                   "12345678901",
                                                   "123456789012",
                                                   "1234567890123",
                                                   "12345678901234",
                                                   "AVAWAVATAYAV",
                                                   "LTLYTAVAWA",
                                                   "WWWWWW",
                                                   "WWWWWWW",
                                                   "iiiiiiiiiiiiii",
                                                   "ffffiflffi",
                                                   "0,0000001",
                                                   "196.966569",
                                                   "(227)",
                                                   "Ru",
                                                   "\xce\xa3\xc2\xb7\xc2\xb2",
                                                   "\xe6\xb0\xb4\xe7\xb4\xa0",
                                                   "",
                                                   "a b c d e f"};
    return texts;
}

const std::vector<std::string>& HeaderTexts() {
    static const std::vector<std::string> texts = {
        "No.", "Scale", "Composition", "Name of Fragment", "Group", "WWWWW",   "MMMMMM",
        "1",   "118",   "Weight (%)",  "AVAWAV",           "",      "Content", "Element"};
    return texts;
}

// The longest run of digits ("", "1", "12", ...) whose column Qt fits within the design width
// (with the short text "7" above it and an empty header), and the next longer one, which Qt
// widens: measured with `font` in a fitted grid of those columns against Qt's own table.
std::optional<std::pair<std::string, std::string>> DigitsAroundTheDesignWidth(const QFont& font,
                                                                              int headerRows,
                                                                              int designWidth) {
    std::vector<std::string> candidates;
    for (std::string digits; digits.size() <= 40;
         digits += static_cast<char>('0' + (digits.size() + 1) % 10))
        candidates.push_back(digits);
    const int cols = static_cast<int>(candidates.size());
    CellGrid cells(cols, headerRows + 2);
    for (int c = 0; c < cols; ++c) {
        cells.SetCell(c, headerRows, "7");
        cells.SetCell(c, headerRows + 1, candidates[static_cast<size_t>(c)]);
    }
    QWidget window;
    window.setFont(font);
    GridView grid(cells, &window, headerRows, 0, {}, designWidth, 24);
    grid.setGeometry(0, 0, 600, 200);
    window.resize(620, 220);
    window.show();
    const int base = tess::ui::L(designWidth);
    PlainTable plain(grid, std::vector<int>(static_cast<size_t>(cols), base));
    int longestKept = -1;
    while (longestKept + 1 < cols && plain.view.columnWidth(longestKept + 1) <= base) ++longestKept;
    if (longestKept < 0 || longestKept + 1 >= cols) return std::nullopt;
    return std::make_pair(candidates[static_cast<size_t>(longestKept)],
                          candidates[static_cast<size_t>(longestKept + 1)]);
}

}  // namespace

class GridViewTest : public QObject {
    Q_OBJECT
  private slots:
    void headerAndViewportAreQts_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("headerRows");
        for (int points : {6, 8, 14, 24})
            for (int headerRows : {0, 1}) {
                const QByteArray name = QByteArray::number(points) + "pt, header rows " +
                                        QByteArray::number(headerRows);
                QTest::newRow(name.constData()) << points << headerRows;
            }
    }

    // A font larger than the header's fixed height lets Qt measure a taller header than it
    // shows; the table still reserves the fixed height, as Qt's does.
    void headerAndViewportAreQts() {
        QFETCH(int, points);
        QFETCH(int, headerRows);
        CellGrid cells(8, headerRows + 3);
        for (int c = 0; c < 8; ++c) {
            if (headerRows) cells.SetCell(c, 0, "Head " + std::to_string(c));
            for (int r = headerRows; r < headerRows + 3; ++r)
                cells.SetCell(c, r, std::to_string(c * 100 + r));
        }
        QWidget window;
        QFont font = QApplication::font();
        font.setPointSize(points);
        window.setFont(font);
        GridView grid(cells, &window, headerRows, 0, {64, 80, 50}, 64, 24);
        grid.setGeometry(0, 0, 400, 200);
        window.resize(420, 220);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        std::vector<int> widths;
        for (int c = 0; c < grid.model()->columnCount(); ++c) widths.push_back(grid.columnWidth(c));
        PlainTable plain(grid, widths, false);
        QCOMPARE(grid.horizontalHeader()->isVisible(), headerRows == 1);
        QCOMPARE(grid.viewport()->geometry(), plain.view.viewport()->geometry());
        QCOMPARE(grid.horizontalHeader()->geometry(), plain.view.horizontalHeader()->geometry());
        QCOMPARE(grid.horizontalScrollBar()->maximum(),
                 plain.view.horizontalScrollBar()->maximum());
        QCOMPARE(grid.verticalScrollBar()->maximum(), plain.view.verticalScrollBar()->maximum());
        // The hint's height is the header's fixed height, its width all the sections.
        QCOMPARE(grid.horizontalHeader()->sizeHint(),
                 QSize(grid.horizontalHeader()->length(), grid.horizontalHeader()->height()));
    }

    void fittedWidthsAreQts_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("headerRows");
        QTest::addColumn<int>("designWidth");
        for (int points : {7, 8, 11})
            for (int headerRows : {0, 1})
                for (int designWidth : {40, 64, 90}) {
                    const QByteArray name = QByteArray::number(points) + "pt, header rows " +
                                            QByteArray::number(headerRows) + ", width " +
                                            QByteArray::number(designWidth);
                    QTest::newRow(name.constData()) << points << headerRows << designWidth;
                }
    }

    void fittedWidthsAreQts() {
        QFETCH(int, points);
        QFETCH(int, headerRows);
        QFETCH(int, designWidth);
        QFont font = QApplication::font();
        font.setPointSize(points);
        // Whether a text fits the design width depends on the fonts of the machine: the two
        // columns that straddle it are measured here, with the fonts found.
        const auto around = DigitsAroundTheDesignWidth(font, headerRows, designWidth);
        QVERIFY2(around.has_value(),
                 qPrintable("no run of digits straddles the design width in " + font.toString()));
        const auto& [fits, tooWide] = *around;
        std::vector<std::string> texts = CellTexts();
        std::vector<std::string> heads(texts.size());
        for (size_t c = 0; c < texts.size(); ++c)
            heads[c] = HeaderTexts()[c % HeaderTexts().size()];
        texts.push_back(fits);
        texts.push_back(tooWide);
        heads.insert(heads.end(), {"", ""});
        const int cols = static_cast<int>(texts.size());
        CellGrid cells(cols, headerRows + 3);
        for (int c = 0; c < cols; ++c) {
            if (headerRows) cells.SetCell(c, 0, heads[static_cast<size_t>(c)]);
            // The column's text in the middle row; a short text above, nothing below.
            cells.SetCell(c, headerRows, "7");
            cells.SetCell(c, headerRows + 1, texts[static_cast<size_t>(c)]);
        }
        QWidget window;
        window.setFont(font);
        GridView grid(cells, &window, headerRows, 0, {}, designWidth, 24);
        grid.setFitContents(true);
        grid.setGeometry(0, 0, 600, 200);
        window.resize(620, 220);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        grid.refresh();

        const int base = tess::ui::L(designWidth);
        PlainTable plain(grid, std::vector<int>(static_cast<size_t>(cols), base));
        int widened = 0, kept = 0;
        for (int c = 0; c < cols; ++c) {
            QVERIFY2(grid.columnWidth(c) == plain.view.columnWidth(c),
                     qPrintable(QStringLiteral("column %1 (%2): %3, Qt %4")
                                    .arg(c)
                                    .arg(QString::fromStdString(texts[static_cast<size_t>(c)]))
                                    .arg(grid.columnWidth(c))
                                    .arg(plain.view.columnWidth(c))));
            (grid.columnWidth(c) > base ? widened : kept)++;
        }
        // The cases reach both sides of the design width.
        QVERIFY(widened > 0);
        QVERIFY(kept > 0);

        // After a change, the texts are fitted again.
        cells.SetCell(0, headerRows + 2, "a much longer text than any column holds");
        grid.refresh();
        PlainTable again(grid, std::vector<int>(static_cast<size_t>(cols), base));
        QCOMPARE(grid.columnWidth(0), again.view.columnWidth(0));
        QVERIFY(grid.columnWidth(0) > base);
    }
};

QTEST_MAIN(GridViewTest)
#include "GridViewTest.moc"
