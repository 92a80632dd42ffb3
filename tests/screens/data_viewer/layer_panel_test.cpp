// The layer panel on layers read from real packages: rows, drag reordering, visibility,
// selection and the layer menu, and pictures of it in both themes.
#include "screens/data_viewer/layer_panel_row.h"
#include "screens/data_viewer/panels_test_support.h"
#include "screens/designer/designer_test_support.h"
#include "widgets/menu_panel.h"
#include "widgets/reorderable_column.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace formloom;
using namespace formloom::test;

namespace {

// Points, lines and polygons, named after what they hold.
std::vector<MapLayerSource> threeLayers()
{
    // Each fixture set must read as exactly one layer; its name is overwritten so the tests can
    // refer to Wells, Roads and Parcels rather than to file names.
    std::vector<MapLayerSource> layers;
    const std::pair<const char*, const char*> sets[] = {
        {"points_pyshp.shp", "Wells"}, {"lines_pyshp.shp", "Roads"}, {"polygons_pyshp.shp", "Parcels"}};
    for (const auto& [file, name] : sets) {
        std::vector<MapLayerSource> read = fixtureLayers(QString::fromUtf8(file));
        EXPECT_EQ(read.size(), 1u);
        read.front().name = QString::fromUtf8(name);
        layers.push_back(std::move(read.front()));
    }
    // Only Roads gets a red stroke, so the colour test can tell a stored stroke colour apart from
    // the blue that Wells keeps in row 0.
    layers[1].style.strokeColor = QStringLiteral("#DC2626");
    return layers;
}

// Reads the order of the harness's layer vector. Set against rowNames, which reads the panel's
// rows, it shows whether a drag reordered both the layers and the widgets.
QStringList namesOf(const std::vector<MapLayerSource>& layers)
{
    QStringList names;
    for (const MapLayerSource& layer : layers)
        names << layer.name;
    return names;
}

QStringList rowNames(const LayerPanel& panel)
{
    QStringList names;
    for (int i = 0; i < panel.rowCount(); ++i)
        names << panel.row(i)->name();
    return names;
}

// root owns the themed application root for as long as the test holds this value. harness points
// at the panel harness shown inside it, and the struct never deletes it.
struct Shown {
    std::unique_ptr<LumecartaOneFormloomApp> root;
    PanelsHarness* harness;
};

// The root is built first and the harness is then shown inside it at 1000 by 520, so each test
// gets a fresh window in the theme it asks for.
Shown show(Brightness brightness, std::vector<MapLayerSource> layers)
{
    Shown shown{themedRoot(brightness), nullptr};
    shown.harness = new PanelsHarness(std::move(layers));
    showIn(*shown.root, shown.harness, QSize(1000, 520));
    return shown;
}

} // namespace

TEST(LayerPanel, RowsShowNameGeometryCountAndStrokeColour)
{
    Shown shown = show(Brightness::dark, threeLayers());
    const LayerPanel& panel = *shown.harness->panel;
    ASSERT_EQ(panel.rowCount(), 3);
    // The count is compared as text, the form in which the panel shows it.
    EXPECT_EQ(panel.countText(), QStringLiteral("3"));
    EXPECT_FALSE(panel.emptyText()->isVisible());
    const MapLayerSource& roads = shown.harness->layers[1];
    EXPECT_EQ(panel.row(1)->name(), QStringLiteral("Roads"));
    EXPECT_EQ(panel.row(1)->summary(), roads.geometryType + QStringLiteral("  •  ") +
                                           QString::number(roads.featureCount()) + QStringLiteral(" features"));
    EXPECT_EQ(panel.row(1)->iconColor(), QColor(0xDC, 0x26, 0x26));
    // Wells keeps its fixture stroke, which reads as 0x2563EB, unlike the red set on Roads.
    EXPECT_EQ(panel.row(0)->iconColor(), QColor(0x25, 0x63, 0xEB));
    // No selection was set, yet the first row is the selected one.
    EXPECT_TRUE(panel.row(0)->isSelected());
    EXPECT_FALSE(panel.row(1)->isSelected());
    EXPECT_EQ(panel.row(0)->menuButton()->toolTip(), QStringLiteral("Layer options"));
}

// With no layers there are no rows, the notice is visible and the count reads "0".
TEST(LayerPanel, WithoutLayersShowsItsNotice)
{
    Shown shown = show(Brightness::dark, {});
    EXPECT_EQ(shown.harness->panel->rowCount(), 0);
    EXPECT_TRUE(shown.harness->panel->emptyText()->isVisible());
    EXPECT_EQ(shown.harness->panel->emptyText()->text(), QStringLiteral("No KVX layers loaded."));
    EXPECT_EQ(shown.harness->panel->countText(), QStringLiteral("0"));
}

TEST(LayerPanel, DraggingARowReordersTheLayersAndKeepsTheRows)
{
    Shown shown = show(Brightness::dark, threeLayers());
    PanelsHarness& h = *shown.harness;
    LayerPanelRow* wells = h.panel->row(0);
    // Wells from the top to below Parcels, taken by its text.
    const QPoint from = wells->textBlock()->geometry().center();
    // The target is 40 px in and 2 px above the bottom of the column. It is mapped into the row's
    // own coordinates because dragWithin takes both points in the frame of the dragged row.
    const QPoint below = wells->mapFrom(h.panel->column(), QPoint(40, h.panel->column()->height() - 2));
    dragWithin(wells, from, below);
    EXPECT_EQ(namesOf(h.layers), (QStringList{"Roads", "Parcels", "Wells"}));
    EXPECT_EQ(rowNames(*h.panel), (QStringList{"Roads", "Parcels", "Wells"}));
    // The same row object now sits at index 2, so the panel moved the row rather than building new
    // ones.
    EXPECT_EQ(h.panel->row(2), wells);
    // The drag did not select anything.
    EXPECT_EQ(h.selected()->name, QStringLiteral("Wells"));

    // Parcels up to the top, taken by the row's edge next to its icon.
    LayerPanelRow* parcels = h.panel->row(1);
    // y = 4 grabs the row near its top edge. The target is 2 px below the top of the column, so
    // Parcels goes first.
    dragWithin(parcels, QPoint(parcels->width() / 2, 4), parcels->mapFrom(h.panel->column(), QPoint(40, 2)));
    EXPECT_EQ(namesOf(h.layers), (QStringList{"Parcels", "Roads", "Wells"}));
    // Dropping a row on itself changes nothing.
    dragWithin(h.panel->row(1), QPoint(60, 10), QPoint(60, 14));
    // A 4 px move inside row 1 stays on its own row, so the order is unchanged.
    EXPECT_EQ(namesOf(h.layers), (QStringList{"Parcels", "Roads", "Wells"}));
}

TEST(LayerPanel, CheckBoxHidesAndShowsAndTextSelects)
{
    Shown shown = show(Brightness::dark, threeLayers());
    PanelsHarness& h = *shown.harness;
    // A page and a selected feature are set first so the later text click can be seen to reset
    // both.
    h.page = 2;
    h.selectedFeature = h.layers[0].features.front();
    QCheckBox* box = h.panel->row(1)->visibilityBox();
    ASSERT_TRUE(box->isChecked());
    clickOn(box);
    EXPECT_FALSE(h.layers[1].visible);
    // The row is looked up again so the check reads the panel's current row for Roads and not just
    // the box that was clicked.
    EXPECT_FALSE(h.panel->row(1)->visibilityBox()->isChecked());
    clickOn(box);
    EXPECT_TRUE(h.layers[1].visible);

    // Clicking the text selects the layer, clears the feature and returns to the first page.
    LayerPanelRow* roads = h.panel->row(1);
    clickOn(roads, roads->textBlock()->geometry().center());
    EXPECT_EQ(h.selected(), &h.layers[1]);
    EXPECT_FALSE(h.selectedFeature);
    EXPECT_EQ(h.page, 0);
    EXPECT_TRUE(h.panel->row(1)->isSelected());
    EXPECT_FALSE(h.panel->row(0)->isSelected());
}

TEST(LayerPanel, LayerMenuEntriesRunTheirCommandsOnTheirRowsLayer)
{
    Shown shown = show(Brightness::light, threeLayers());
    PanelsHarness& h = *shown.harness;
    LayerPanelRow* parcels = h.panel->row(2);
    // The serial is taken once. Every action recorded later must carry it, even after Hide Layer
    // has changed the layer's visibility.
    const std::uint64_t serial = h.layers[2].serial();

    const QStringList texts = {"Hide Layer",   "Zoom to Layer", "Layer Information", "Layer Properties",
                               "Rename Layer", "Export Layer",  "Remove Layer"};
    // Each pass reopens the menu, checks its texts, clicks entry i and expects exactly one new
    // action pairing layerMenuValues()[i] with the layer's serial, and the menu closed again.
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        clickOn(parcels->menuButton());
        MenuPanel* menu = h.panel->openMenu();
        ASSERT_NE(menu, nullptr);
        QStringList shownTexts;
        for (MenuEntry* entry : menu->entries())
            shownTexts << entry->text();
        // The first entry says what it will do now.
        QStringList expected = texts;
        // After the first pass has hidden the layer, every later menu starts with "Unhide Layer",
        // so the expected first text follows the layer's current state.
        expected[0] = h.layers[2].visible ? QStringLiteral("Hide Layer") : QStringLiteral("Unhide Layer");
        EXPECT_EQ(shownTexts, expected);
        clickOn(menu->entries()[i]);
        ASSERT_EQ(h.actions.size(), std::size_t(i + 1));
        EXPECT_EQ(h.actions.back().first, LayerPanel::layerMenuValues()[i]);
        EXPECT_EQ(h.actions.back().second, serial);
        EXPECT_EQ(h.panel->openMenu(), nullptr);
    }
    // "Hide Layer" flipped the layer; its menu now offers to unhide it.
    EXPECT_FALSE(h.layers[2].visible);
    clickOn(parcels->menuButton());
    EXPECT_EQ(h.panel->openMenu()->entries().front()->text(), QStringLiteral("Unhide Layer"));
    clickOn(h.panel->openMenu()->entries().front());
    EXPECT_TRUE(h.layers[2].visible);
}

TEST(LayerPanel, PicturesInBothThemes)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        Shown shown = show(brightness, threeLayers());
        PanelsHarness& h = *shown.harness;
        // Roads is hidden and Parcels selected, and refresh() then makes the rows show those model
        // changes before the picture is taken.
        h.layers[1].visible = false;
        h.selectedSerial = h.layers[2].serial();
        h.refresh();
        QTest::qWait(200); // the selected look animates in
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        saveGrab(h.panel->grab().toImage(), QStringLiteral("layer-panel-") + theme);
        clickOn(h.panel->row(2)->menuButton());
        ASSERT_NE(h.panel->openMenu(), nullptr);
        // Lets the newly opened menu lay out and paint before the whole root is grabbed.
        QApplication::processEvents();
        saveGrab(shown.root->grab().toImage(), QStringLiteral("layer-menu-") + theme);
        // The menu is closed before the next theme builds a new root.
        h.panel->openMenu()->close();
    }
}
