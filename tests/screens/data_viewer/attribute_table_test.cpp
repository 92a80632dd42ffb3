// The attribute table on layers read from real packages: pages of 100, search across
// pages, page clamping, row selection, two layers of the same name, the table's cache, and
// pictures of it in both themes.
#include "screens/data_viewer/layer_panel_row.h"
#include "screens/data_viewer/panels_test_support.h"
#include "screens/designer/designer_test_support.h"
#include "support/generated_shapefile_set.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace formloom;
using namespace formloom::test;

namespace {

// 250 generated roads ("Road segment 1" to "Road segment 250"), named Roads.
MapLayerSource generatedRoads()
{
    QTemporaryDir dir;
    // The 250 sets how many roads are written. Exactly one layer is expected from the generated
    // set, but EXPECT_EQ lets the function go on to front() even when that check fails.
    std::vector<MapLayerSource> layers = viewerLayersOf(writeGeneratedLineSet(dir.path(), 250, 3), QDir(dir.path()));
    EXPECT_EQ(layers.size(), 1u);
    // The layer is renamed so that every title the tests compare reads "Roads", whatever name the
    // files gave it.
    layers.front().name = QStringLiteral("Roads");
    // The temporary directory is deleted when this function returns, yet every caller keeps using
    // the returned layer after that.
    return std::move(layers.front());
}

// Bundles the themed root, which owns the window's widgets, with the harness through which the
// tests drive and inspect the panels.
struct Shown {
    std::unique_ptr<LumecartaOneFormloomApp> root;
    PanelsHarness* harness;
};

Shown show(std::vector<MapLayerSource> layers, Brightness brightness = Brightness::dark)
{
    // The harness stays null until the next line creates it from the given layers.
    Shown shown{themedRoot(brightness), nullptr};
    shown.harness = new PanelsHarness(std::move(layers));
    // The harness is held as a plain pointer and is not deleted here; it is given to showIn
    // together with the root, in a window of 1100 by 560.
    showIn(*shown.root, shown.harness, QSize(1100, 560));
    return shown;
}

std::vector<MapLayerSource> just(MapLayerSource layer)
{
    std::vector<MapLayerSource> layers;
    layers.push_back(std::move(layer));
    return layers;
}

// Joins the range and page labels with " | " so one comparison checks both, e.g. "1–100 of 250 | 1
// / 3".
QString footerOf(const AttributeTable& table)
{
    return table.rangeText()->text() + QStringLiteral(" | ") + table.pageText()->text();
}

// The texts of a column of the page shown.
QStringList column(const AttributeTable& table, int index)
{
    QStringList texts;
    // Only the rows of the page now shown are read, so at most 100 texts come back; column 1 holds
    // the feature ID.
    for (int row = 0; row < table.pageModel()->rowCount(); ++row)
        texts << table.pageModel()->cellText(row, index);
    return texts;
}

void typeSearch(AttributeTable& table, const QString& text)
{
    // Select-all and Backspace clear the old text first, so the typed text replaces the search
    // instead of being added to it. processEvents lets the change reach the table before the
    // caller checks it.
    table.searchField()->setFocus();
    table.searchField()->selectAll();
    QTest::keyClick(table.searchField(), Qt::Key_Backspace);
    QTest::keyClicks(table.searchField(), text);
    QApplication::processEvents();
}

} // namespace

TEST(AttributeTable, PagesOfAHundredWithTheirFooterAndButtons)
{
    Shown shown = show(just(generatedRoads()));
    PanelsHarness& h = *shown.harness;
    AttributeTable& table = *h.table;
    // The count in the title is the number of rows that pass the search, here all 250.
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes  –  Roads (250)"));
    EXPECT_EQ(table.pageModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Feature ID"));
    // Two columns come before the layer's fields: column 0 carries the selection check state and
    // column 1 the Feature ID.
    EXPECT_EQ(table.pageModel()->columnCount(), 2 + int(h.layers[0].fields.size()));
    EXPECT_EQ(table.pageModel()->rowCount(), 100);
    // 250 rows at 100 a page give three pages: 100, 100 and 50.
    EXPECT_EQ(footerOf(table), QStringLiteral("1–100 of 250 | 1 / 3"));
    EXPECT_FALSE(table.previousButton()->isEnabled());
    EXPECT_TRUE(table.nextButton()->isEnabled());
    EXPECT_EQ(table.previousButton()->toolTip(), QStringLiteral("Previous page"));
    EXPECT_EQ(table.nextButton()->toolTip(), QStringLiteral("Next page"));

    clickOn(table.nextButton());
    EXPECT_EQ(h.page, 1);
    EXPECT_EQ(footerOf(table), QStringLiteral("101–200 of 250 | 2 / 3"));
    // Page two starts with the 101st road, whose ID is 101 because the generated IDs start at 1.
    EXPECT_EQ(column(table, 1).front(), QStringLiteral("101"));
    clickOn(table.nextButton());
    EXPECT_EQ(footerOf(table), QStringLiteral("201–250 of 250 | 3 / 3"));
    // The last page holds 250 − 200 = 50 rows.
    EXPECT_EQ(table.pageModel()->rowCount(), 50);
    EXPECT_FALSE(table.nextButton()->isEnabled());
    EXPECT_TRUE(table.previousButton()->isEnabled());
    // Next is disabled on the last page, so this click leaves the page at index 2.
    clickOn(table.nextButton());
    EXPECT_EQ(h.page, 2);
    clickOn(table.previousButton());
    EXPECT_EQ(footerOf(table), QStringLiteral("101–200 of 250 | 2 / 3"));
}

TEST(AttributeTable, SearchAcrossPagesReturnsToTheFirstPageAndClampsStalePages)
{
    Shown shown = show(just(generatedRoads()));
    PanelsHarness& h = *shown.harness;
    AttributeTable& table = *h.table;
    clickOn(table.nextButton());
    clickOn(table.nextButton());
    ASSERT_EQ(h.page, 2);

    // Typing returns to the first page; the matches run across two pages.
    typeSearch(table, QStringLiteral("  SEGMENT 1 "));
    // The harness keeps the search text exactly as typed, with its blanks and upper case. Matching
    // ignores both, as the 111 results show.
    EXPECT_EQ(h.searchText, QStringLiteral("  SEGMENT 1 "));
    EXPECT_EQ(h.page, 0);
    // "segment 1" matches road 1, roads 10–19 and roads 100–199: 1 + 10 + 100 = 111.
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes  –  Roads (111)"));
    EXPECT_EQ(footerOf(table), QStringLiteral("1–100 of 111 | 1 / 2"));
    clickOn(table.nextButton());
    EXPECT_EQ(footerOf(table), QStringLiteral("101–111 of 111 | 2 / 2"));
    // In order, the first page holds 1, 10–19 and 100–188, which is 1 + 10 + 89 = 100 rows. The 11
    // rows left are 189–199.
    EXPECT_EQ(column(table, 1),
              (QStringList{"189", "190", "191", "192", "193", "194", "195", "196", "197", "198", "199"}));

    // A page beyond the last, left from before the filter shrank, is pulled back to the last.
    h.page = 2;
    h.searchText = QStringLiteral("segment 19");
    // "segment 19" matches 19 and 190–199, 11 rows on one page, so the stale page 2 is pulled back
    // to page 0.
    h.refresh();
    EXPECT_EQ(h.page, 0);
    EXPECT_EQ(footerOf(table), QStringLiteral("1–11 of 11 | 1 / 1"));
    EXPECT_EQ(column(table, 1),
              (QStringList{"19", "190", "191", "192", "193", "194", "195", "196", "197", "198", "199"}));

    // Blanks show everything; a text matching nothing says so and hides the footer.
    typeSearch(table, QStringLiteral("   "));
    // A search of blanks only filters nothing, so all 250 rows come back on three pages.
    EXPECT_EQ(footerOf(table), QStringLiteral("1–100 of 250 | 1 / 3"));
    typeSearch(table, QStringLiteral("no such road"));
    EXPECT_TRUE(table.placeholder()->isVisible());
    EXPECT_EQ(table.placeholder()->text(), QStringLiteral("No matching records."));
    // With no rows, the footer is hidden rather than showing a range of zero.
    EXPECT_FALSE(table.footer()->isVisible());
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes  –  Roads (0)"));
}

TEST(AttributeTable, SelectingARowSelectsItsFeatureAndZoomsToItEveryTime)
{
    Shown shown = show(just(generatedRoads()));
    PanelsHarness& h = *shown.harness;
    AttributeTable& table = *h.table;
    clickOn(table.nextButton());
    QTableView* view = table.table();
    // Row 4 of the second page is the 105th feature: 100 + 4 = 104 as an index, and ID 105.
    const QRect cell = view->visualRect(table.pageModel()->index(4, 2));
    clickOn(view->viewport(), cell.center());
    ASSERT_TRUE(h.selectedFeature);
    EXPECT_EQ(h.selectedFeature->id(), 105);
    EXPECT_EQ(h.selectedFeature, h.layers[0].features[104]);
    EXPECT_EQ(h.statusText, QStringLiteral("Roads: feature 105 selected"));
    // zoomedTo gets one entry for each selection the table makes.
    ASSERT_EQ(h.zoomedTo.size(), 1u);
    EXPECT_EQ(h.zoomedTo[0], h.selectedFeature);
    EXPECT_EQ(table.pageModel()->selectedRow(), 4);
    // Only the selected row is checked in column 0; row 3 stays unchecked.
    EXPECT_EQ(table.pageModel()->data(table.pageModel()->index(4, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(table.pageModel()->data(table.pageModel()->index(3, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // The selected row's ID cell is also drawn in bold.
    EXPECT_TRUE(table.pageModel()->data(table.pageModel()->index(4, 1), Qt::FontRole).value<QFont>().bold());
    // The same row again selects it again and zooms to it again.
    clickOn(view->viewport(), cell.center());
    // The second click adds a second zoom rather than being ignored as a repeat.
    EXPECT_EQ(h.zoomedTo.size(), 2u);
    EXPECT_EQ(h.zoomedTo[1], h.layers[0].features[104]);
}

TEST(AttributeTable, TwoLayersOfTheSameNameEachShowTheirOwnValues)
{
    std::vector<MapLayerSource> layers;
    layers.push_back(generatedRoads());
    std::vector<MapLayerSource> other = fixtureLayers(QStringLiteral("lines_pyshp.shp"));
    ASSERT_EQ(other.size(), 1u);
    // The second layer copies both the name and the id of the first, so only its place in the list
    // tells the two apart. The table must follow the selected layer itself.
    other[0].name = layers[0].name;
    other[0].id = layers[0].id;
    layers.push_back(std::move(other[0]));
    Shown shown = show(std::move(layers));
    PanelsHarness& h = *shown.harness;
    AttributeTable& table = *h.table;
    const QStringList firstIds = column(table, 1);
    EXPECT_EQ(firstIds.size(), 100);

    // Clicking the text block of the second panel row selects that layer.
    clickOn(h.panel->row(1), h.panel->row(1)->textBlock()->geometry().center());
    ASSERT_EQ(h.selected(), &h.layers[1]);
    QStringList secondIds;
    for (const MapFeaturePointer& f : h.layers[1].features)
        secondIds << QString::number(f->id());
    // All of the fixture's features are expected on the one page shown, which requires it to have
    // no more than 100.
    EXPECT_EQ(column(table, 1), secondIds);
    EXPECT_EQ(table.pageModel()->columnCount(), 2 + int(h.layers[1].fields.size()));
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes  –  Roads (%1)").arg(h.layers[1].features.size()));
    // A search runs on the layer shown, and a row selects that layer's feature.
    typeSearch(table, QStringLiteral("segment"));
    // The fixture's values contain no "segment", so the search finds nothing in this layer
    // although the first layer has 250 matches.
    EXPECT_EQ(table.placeholder()->text(), QStringLiteral("No matching records."));
    // An empty search restores the full list before a row is clicked.
    typeSearch(table, QString());
    clickOn(table.table()->viewport(), table.table()->visualRect(table.pageModel()->index(0, 1)).center());
    EXPECT_EQ(h.selected(), &h.layers[1]);
    EXPECT_EQ(h.selectedFeature, h.layers[1].features[0]);

    clickOn(h.panel->row(0), h.panel->row(0)->textBlock()->geometry().center());
    // Going back to the first layer shows its first page again and drops the feature selected in
    // the other layer.
    EXPECT_EQ(column(table, 1), firstIds);
    EXPECT_FALSE(h.selectedFeature);
}

TEST(AttributeTable, RowsAreBuiltOnlyWhenTheirKeyChanges)
{
    Shown shown = show(just(generatedRoads()));
    PanelsHarness& h = *shown.harness;
    AttributeTable& table = *h.table;
    // buildCount is only compared with this baseline, so whatever the first show built does not
    // matter.
    const int builds = table.buildCount();
    for (int i = 0; i < 5; ++i)
        h.refresh();
    EXPECT_EQ(table.buildCount(), builds);
    // A rename shows at once without building rows.
    h.layers[0].name = QStringLiteral("Streets");
    h.refresh();
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes  –  Streets (250)"));
    EXPECT_EQ(table.buildCount(), builds);
    // The selected feature is part of the key, so choosing one builds the rows once. It lands on
    // row 3 of the first page, since it is feature index 3.
    h.selectedFeature = h.layers[0].features[3];
    h.refresh();
    EXPECT_EQ(table.buildCount(), builds + 1);
    EXPECT_EQ(table.pageModel()->selectedRow(), 3);
    // Clearing the selection changes the key again, which means a second build and no selected
    // row.
    h.selectedFeature.reset();
    h.refresh();
    EXPECT_EQ(table.buildCount(), builds + 2);
    EXPECT_EQ(table.pageModel()->selectedRow(), -1);
}

TEST(AttributeTable, PlaceholderCloseButtonAndScrollBarsWhileHovered)
{
    // With no layers the table shows its placeholder, a bare title and no footer.
    Shown shown = show({});
    PanelsHarness& h = *shown.harness;
    AttributeTable& table = *h.table;
    EXPECT_TRUE(table.placeholder()->isVisible());
    EXPECT_EQ(table.placeholder()->text(), QStringLiteral("Select a layer to view attributes."));
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes"));
    EXPECT_FALSE(table.footer()->isVisible());
    EXPECT_EQ(table.searchField()->placeholderText(), QStringLiteral("Search attributes…"));
    EXPECT_EQ(table.closeButton()->toolTip(), QStringLiteral("Close table"));
    // The close button only reports to the harness through tableClosed.
    clickOn(table.closeButton());
    EXPECT_TRUE(h.tableClosed);

    h.layers = just(generatedRoads());
    // The layer is selected by its serial, and the refresh then fills the table.
    h.selectedSerial = h.layers[0].serial();
    h.refresh();
    // Hover is tracked on the table view's parent, so Enter and Leave are sent straight to that
    // widget.
    QWidget* body = table.table()->parentWidget();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(body, &enter);
    EXPECT_TRUE(table.isHovered());
    EXPECT_TRUE(h.tableHovered);
    // While hovered, the scroll bars get the rgba(255,255,255,110) colour in the view's style
    // sheet. Leaving removes it.
    EXPECT_TRUE(table.table()->styleSheet().contains(QStringLiteral("rgba(255,255,255,110)")));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(body, &leave);
    EXPECT_FALSE(table.isHovered());
    EXPECT_FALSE(h.tableHovered);
    EXPECT_FALSE(table.table()->styleSheet().contains(QStringLiteral("rgba(255,255,255,110)")));
}

TEST(AttributeTable, HiddenAndShownAgainKeepsItsSearchAndPage)
{
    Shown shown = show(just(generatedRoads()));
    PanelsHarness& h = *shown.harness;
    AttributeTable& table = *h.table;
    // "segment 1" gives 111 matches, so the next page is the second and last, showing 101–111.
    typeSearch(table, QStringLiteral("segment 1"));
    clickOn(table.nextButton());
    table.hide();
    // The refresh runs while the table is hidden, and the search and page must both survive it.
    h.refresh();
    table.show();
    QApplication::processEvents();
    EXPECT_EQ(table.searchField()->text(), QStringLiteral("segment 1"));
    EXPECT_EQ(footerOf(table), QStringLiteral("101–111 of 111 | 2 / 2"));
}

TEST(AttributeTable, PicturesInBothThemes)
{
    // Each theme builds its own layers and window. The previous Shown is destroyed at the end of
    // the loop body.
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        std::vector<MapLayerSource> layers = just(generatedRoads());
        std::vector<MapLayerSource> points = fixtureLayers(QStringLiteral("points_pyshp.shp"));
        points[0].name = QStringLiteral("Wells");
        layers.push_back(std::move(points[0]));
        Shown shown = show(std::move(layers), brightness);
        PanelsHarness& h = *shown.harness;
        // The third road is selected so that the pictures show a selected row.
        h.selectedFeature = h.layers[0].features[2];
        h.refresh();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(h.table->table()->parentWidget(), &enter);
        // The wait gives the hover change time to show before the grab.
        QTest::qWait(150);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        saveGrab(shown.root->grab().toImage(), QStringLiteral("attribute-table-") + theme);
        // The second picture is of the table alone, filtered by "segment 2".
        typeSearch(*h.table, QStringLiteral("segment 2"));
        saveGrab(h.table->grab().toImage(), QStringLiteral("attribute-table-search-") + theme);
    }
}
