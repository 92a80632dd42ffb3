// The layer panel of the Data Viewer in its window, on layers opened from a package through
// the rail and driven through the window: drag reordering, visibility, selection and the
// layer menu's commands on their row's layer; and the panel's own rows and pictures of it in
// both themes.
#include "screens/data_viewer/compact_map_button.h"
#include "screens/data_viewer/panels/attribute_table.h"
#include "screens/data_viewer/panels/layer_panel_row.h"
#include "screens/data_viewer/panels/panels_test_support.h"
#include "screens/data_viewer/viewer_window_support.h"
#include "screens/designer/designer_test_support.h"
#include "widgets/menu_panel.h"
#include "widgets/modal_dialog.h"
#include "widgets/reorderable_column.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <span>

using namespace formloom;
using namespace formloom::test;

namespace {

// Points, lines and polygons of the fixtures, named after what they hold.
std::vector<MapLayerSource> threeLayers()
{
    std::vector<MapLayerSource> layers;
    const std::pair<const char*, const char*> sets[] = {
        {"points_pyshp.shp", "Wells"}, {"lines_pyshp.shp", "Roads"}, {"polygons_pyshp.shp", "Parcels"}};
    for (const auto& [file, name] : sets) {
        std::vector<MapLayerSource> read = fixtureLayers(QString::fromUtf8(file));
        EXPECT_EQ(read.size(), 1u);
        read.front().name = QString::fromUtf8(name);
        layers.push_back(std::move(read.front()));
    }
    layers[1].style.strokeColor = QStringLiteral("#DC2626");
    return layers;
}

QStringList namesOf(std::span<const MapLayerSource> layers)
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

// The panel alone in a themed window, showing `layers` with `selected` highlighted.
struct ShownPanel {
    std::unique_ptr<LumecartaOneFormloomApp> root;
    LayerPanel* panel;
};

ShownPanel showPanel(Brightness brightness, const std::vector<MapLayerSource>& layers, const MapLayerSource* selected)
{
    ShownPanel shown{themedRoot(brightness), nullptr};
    shown.panel = new LayerPanel(shown.root.get(), {});
    shown.panel->setFixedWidth(280);
    showIn(*shown.root, shown.panel, QSize(1000, 520));
    shown.panel->setLayers(layers, selected);
    settleEvents();
    return shown;
}

class LayerPanelWindowTest : public ViewerWindowTest {
protected:
    // A window with Wells (points), Roads (lines) and Parcels (polygons) of one package
    // opened through the rail; Wells is selected, as the first layer of an open is.
    LayerPanel& showThree()
    {
        const QString path = package(QStringLiteral("Three.kvx"), {{realSet(kSpData "baltim.shp"), "Wells"},
                                                                   {realSet(kGoShp "polyline.shp"), "Roads"},
                                                                   {realSet(kSf "nc.shp"), "Parcels"}});
        showViewer();
        addThroughRail({path});
        EXPECT_EQ(namesOf(viewer->layers()), (QStringList{"Wells", "Roads", "Parcels"}));
        return *viewer->layerPanel();
    }

    QString selectedName() const { return viewer->selectedLayer() ? viewer->selectedLayer()->name : QString(); }
};

} // namespace

TEST(LayerPanel, RowsShowNameGeometryCountAndStrokeColour)
{
    const std::vector<MapLayerSource> layers = threeLayers();
    const ShownPanel shown = showPanel(Brightness::dark, layers, &layers[0]);
    const LayerPanel& panel = *shown.panel;
    ASSERT_EQ(panel.rowCount(), 3);
    EXPECT_EQ(panel.countText(), QStringLiteral("3"));
    EXPECT_FALSE(panel.emptyText()->isVisible());
    const MapLayerSource& roads = layers[1];
    EXPECT_EQ(panel.row(1)->name(), QStringLiteral("Roads"));
    EXPECT_EQ(panel.row(1)->summary(), roads.geometryType + QStringLiteral("  •  ") +
                                           QString::number(roads.featureCount()) + QStringLiteral(" features"));
    EXPECT_EQ(panel.row(1)->iconColor(), QColor(0xDC, 0x26, 0x26));
    EXPECT_EQ(panel.row(0)->iconColor(), QColor(0x25, 0x63, 0xEB));
    EXPECT_TRUE(panel.row(0)->isSelected());
    EXPECT_FALSE(panel.row(1)->isSelected());
    EXPECT_EQ(panel.row(0)->menuButton()->toolTip(), QStringLiteral("Layer options"));
}

TEST_F(LayerPanelWindowTest, WithoutLayersShowsItsNotice)
{
    showViewer();
    const LayerPanel& panel = *viewer->layerPanel();
    EXPECT_EQ(panel.rowCount(), 0);
    EXPECT_TRUE(panel.emptyText()->isVisible());
    EXPECT_EQ(panel.emptyText()->text(), QStringLiteral("No KVX layers loaded."));
    EXPECT_EQ(panel.countText(), QStringLiteral("0"));
}

TEST_F(LayerPanelWindowTest, DraggingARowReordersTheLayersAndKeepsTheRows)
{
    LayerPanel& panel = showThree();
    LayerPanelRow* wells = panel.row(0);
    // Wells from the top to below Parcels, taken by its text.
    const QPoint from = wells->textBlock()->geometry().center();
    const QPoint below = wells->mapFrom(panel.column(), QPoint(40, panel.column()->height() - 2));
    dragOn(wells, from, below);
    EXPECT_EQ(namesOf(viewer->layers()), (QStringList{"Roads", "Parcels", "Wells"}));
    EXPECT_EQ(rowNames(panel), (QStringList{"Roads", "Parcels", "Wells"}));
    EXPECT_EQ(panel.row(2), wells);
    // The map draws in the new order.
    EXPECT_EQ(namesOf(viewer->mapView()->inputs().layers), (QStringList{"Roads", "Parcels", "Wells"}));
    // The drag did not select anything.
    EXPECT_EQ(selectedName(), QStringLiteral("Wells"));

    // Parcels up to the top, taken by the row's edge next to its icon.
    LayerPanelRow* parcels = panel.row(1);
    dragOn(parcels, QPoint(parcels->width() / 2, 4), parcels->mapFrom(panel.column(), QPoint(40, 2)));
    EXPECT_EQ(namesOf(viewer->layers()), (QStringList{"Parcels", "Roads", "Wells"}));
    // Dropping a row on itself changes nothing.
    dragOn(panel.row(1), QPoint(60, 10), QPoint(60, 14));
    EXPECT_EQ(namesOf(viewer->layers()), (QStringList{"Parcels", "Roads", "Wells"}));
}

TEST_F(LayerPanelWindowTest, CheckBoxHidesAndShowsAndTextSelectsOnTheFirstPageWithoutAFeature)
{
    LayerPanel& panel = showThree();
    // Wells on its third page with a feature selected.
    const AttributeTable& table = *viewer->attributeTable();
    clickOn(table.nextButton());
    clickOn(table.nextButton());
    ASSERT_EQ(viewer->attributePage(), 2);
    QTableView* view = table.table();
    clickOn(view->viewport(), view->visualRect(view->model()->index(0, 1)).center());
    ASSERT_TRUE(viewer->selectedFeature());
    const QString status = viewer->statusText();

    QCheckBox* box = panel.row(1)->visibilityBox();
    ASSERT_TRUE(box->isChecked());
    clickOn(box);
    EXPECT_FALSE(viewer->layers()[1].visible);
    EXPECT_FALSE(panel.row(1)->visibilityBox()->isChecked());
    EXPECT_FALSE(viewer->mapView()->inputs().layers[1].visible);
    clickOn(box);
    EXPECT_TRUE(viewer->layers()[1].visible);
    EXPECT_TRUE(panel.row(1)->visibilityBox()->isChecked());
    EXPECT_TRUE(viewer->selectedFeature());

    // Clicking the text selects the layer, clears the feature and returns to the first
    // page; the status line stays.
    LayerPanelRow* roads = panel.row(1);
    clickOn(roads->textBlock());
    EXPECT_EQ(viewer->selectedLayer(), &viewer->layers()[1]);
    EXPECT_FALSE(viewer->selectedFeature());
    EXPECT_EQ(viewer->attributePage(), 0);
    EXPECT_EQ(viewer->statusText(), status);
    EXPECT_TRUE(panel.row(1)->isSelected());
    EXPECT_FALSE(panel.row(0)->isSelected());
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes  –  Roads (%1)").arg(viewer->layers()[1].features.size()));
}

TEST_F(LayerPanelWindowTest, LayerMenuEntriesRunTheirCommandsOnTheirRowsLayer)
{
    LayerPanel& panel = showThree();
    const std::uint64_t parcels = viewer->layers()[2].serial();
    const auto parcelsLayer = [&]() -> const MapLayerSource& { return viewer->layers()[2]; };
    const QStringList texts = {"Hide Layer",   "Zoom to Layer", "Layer Information", "Layer Properties",
                               "Rename Layer", "Export Layer",  "Remove Layer"};
    // The menu of Parcels (not the selected layer), checked and then one entry chosen.
    const auto choose = [&](int entry) {
        MenuPanel* menu = openLayerMenu(2);
        ASSERT_NE(menu, nullptr);
        QStringList shownTexts;
        for (MenuEntry* e : menu->entries())
            shownTexts << e->text();
        // The first entry says what it will do now.
        QStringList expected = texts;
        expected[0] = parcelsLayer().visible ? QStringLiteral("Hide Layer") : QStringLiteral("Unhide Layer");
        EXPECT_EQ(shownTexts, expected);
        ASSERT_TRUE(clickText(viewer.get(), expected[entry]));
        settleEvents();
        EXPECT_EQ(panel.openMenu(), nullptr);
    };
    const auto closeDialog = [&](const QString& title, const QString& button) {
        auto* dialog = viewer->findChild<ModalDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), title);
        ASSERT_TRUE(clickText(viewer.get(), button));
        EXPECT_TRUE(waitFor([&] { return viewer->findChild<ModalDialog*>() == nullptr; }, 2000));
    };

    choose(0);
    EXPECT_FALSE(parcelsLayer().visible);
    EXPECT_TRUE(viewer->layers()[0].visible);
    // "Hide Layer" flipped the layer; its menu now offers to unhide it.
    choose(0);
    EXPECT_TRUE(parcelsLayer().visible);

    clickOn(viewer->zoomToExtentButton());
    const double fullZoom = viewer->mapView()->zoom();
    const QPointF fullPan = viewer->mapView()->pan();
    choose(1);
    EXPECT_TRUE(viewer->mapView()->zoom() != fullZoom || viewer->mapView()->pan() != fullPan);

    choose(2);
    closeDialog(QStringLiteral("Layer Information — Parcels"), QStringLiteral("Close"));
    choose(3);
    closeDialog(QStringLiteral("Layer Properties — Parcels"), QStringLiteral("Cancel"));
    choose(4);
    auto* rename = viewer->findChild<ModalDialog*>();
    ASSERT_NE(rename, nullptr);
    ASSERT_NE(rename->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(rename->findChild<QLineEdit*>()->text(), QStringLiteral("Parcels"));
    closeDialog(QStringLiteral("Rename Layer"), QStringLiteral("Cancel"));
    choose(5);
    ASSERT_FALSE(desktop->calls.isEmpty());
    EXPECT_EQ(desktop->calls.back().kind, QStringLiteral("saveFile"));
    EXPECT_EQ(desktop->calls.back().suggestedName, QStringLiteral("Parcels.kvx"));

    choose(6);
    EXPECT_EQ(namesOf(viewer->layers()), (QStringList{"Wells", "Roads"}));
    for (const MapLayerSource& layer : viewer->layers())
        EXPECT_NE(layer.serial(), parcels);
    EXPECT_EQ(selectedName(), QStringLiteral("Wells"));
}

TEST(LayerPanel, PicturesInBothThemes)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        std::vector<MapLayerSource> layers = threeLayers();
        layers[1].visible = false;
        const ShownPanel shown = showPanel(brightness, layers, &layers[2]);
        QTest::qWait(200); // the selected look animates in
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        saveGrab(shown.panel->grab().toImage(), QStringLiteral("layer-panel-") + theme);
        clickOn(shown.panel->row(2)->menuButton());
        ASSERT_NE(shown.panel->openMenu(), nullptr);
        QApplication::processEvents();
        saveGrab(shown.root->grab().toImage(), QStringLiteral("layer-menu-") + theme);
        shown.panel->openMenu()->close();
    }
}
