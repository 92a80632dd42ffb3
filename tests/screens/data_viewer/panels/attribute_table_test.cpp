// The attribute table of the Data Viewer in its window, on layers opened from packages
// through the rail and driven through the window: pages of 100, search across pages, page
// clamping, row selection with its status and zoom, the scroll position kept across a
// selection, two layers of the same name, the table's cache, hiding and showing it; and
// pictures of the table alone in both themes.
#include "screens/data_viewer/compact_map_button.h"
#include "screens/data_viewer/panel_resize_handle.h"
#include "screens/data_viewer/panels/attribute_table.h"
#include "screens/data_viewer/panels/panels_test_support.h"
#include "screens/data_viewer/viewer_window_support.h"
#include "screens/designer/designer_test_support.h"
#include "support/generated_shapefile_set.h"
#include "widgets/modal_dialog.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace formloom;
using namespace formloom::test;

namespace {

QString footerOf(const AttributeTable& table)
{
    return table.rangeText()->text() + QStringLiteral(" | ") + table.pageText()->text();
}

// The texts of a column of the page shown.
QStringList column(const AttributeTable& table, int index)
{
    QStringList texts;
    for (int row = 0; row < table.pageModel()->rowCount(); ++row)
        texts << table.pageModel()->cellText(row, index);
    return texts;
}

class AttributeTableWindowTest : public ViewerWindowTest {
protected:
    // 250 generated roads ("Road segment 1" to "Road segment 250").
    QString roadsSet() { return writeGeneratedLineSet(dir.path(), 250, 3); }

    // The roads as the package Roads.kvx, whose one layer is then named Roads.
    QString roadsPackage() { return package(QStringLiteral("Roads.kvx"), {{roadsSet(), QStringLiteral("Roads")}}); }

    // A window of `size` with the package `fileName` of `sets` opened through the rail.
    AttributeTable& showPackage(const QString& fileName, const std::vector<std::pair<QString, QString>>& sets,
                                QSize size = QSize(1280, 820))
    {
        const QString path = package(fileName, sets);
        showViewer(size);
        addThroughRail({path});
        EXPECT_EQ(viewer->layers().size(), sets.size());
        return *viewer->attributeTable();
    }

    // A window of `size` with the roads opened through the rail.
    AttributeTable& showRoads(QSize size = QSize(1280, 820))
    {
        return showPackage(QStringLiteral("Roads.kvx"), {{roadsSet(), QStringLiteral("Roads")}}, size);
    }

    // Clicks into the search field, clears it and types `text`.
    void search(const QString& text)
    {
        clickOn(viewer->attributeTable()->searchField());
        keyClick(viewer.get(), Qt::Key_A, Qt::ControlModifier);
        keyClick(viewer.get(), Qt::Key_Backspace);
        typeText(viewer.get(), text);
    }

    // Clicks the text of the cell at `row`, `column` of the page shown.
    void clickCell(int row, int column = 2)
    {
        QTableView* view = viewer->attributeTable()->table();
        clickOn(view->viewport(), view->visualRect(view->model()->index(row, column)).center());
    }

    // Drags the handle above the table up by `dy`, as a person makes the table higher.
    void raiseTable(int dy = 300)
    {
        const QWidget* handle = viewer->horizontalHandle();
        dragOn(handle, handle->rect().center(), handle->rect().center() - QPoint(0, dy));
    }

    void clickNext() { clickOn(viewer->attributeTable()->nextButton()); }
    void clickPrevious() { clickOn(viewer->attributeTable()->previousButton()); }
};

} // namespace

TEST_F(AttributeTableWindowTest, PageButtonsShowEveryPageAtOnceUpToTheLast)
{
    const AttributeTable& table =
        showPackage(QStringLiteral("Tracts.kvx"), {{realSet(kSpData "NY8_utm18.shp"), "Tracts"}});
    ASSERT_EQ(viewer->layers()[0].features.size(), 281u);
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes  –  Tracts (281)"));
    EXPECT_EQ(table.pageModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Feature ID"));
    EXPECT_EQ(table.pageModel()->columnCount(), 2 + int(viewer->layers()[0].fields.size()));
    EXPECT_EQ(table.pageModel()->rowCount(), 100);
    EXPECT_EQ(footerOf(table), QStringLiteral("1–100 of 281 | 1 / 3"));
    EXPECT_FALSE(table.previousButton()->isEnabled());
    EXPECT_TRUE(table.nextButton()->isEnabled());
    EXPECT_EQ(table.previousButton()->toolTip(), QStringLiteral("Previous page"));
    EXPECT_EQ(table.nextButton()->toolTip(), QStringLiteral("Next page"));
    const QStringList ids = [&] {
        QStringList all;
        for (const MapFeaturePointer& f : viewer->layers()[0].features)
            all << QString::number(f->id());
        return all;
    }();

    clickNext();
    EXPECT_EQ(viewer->attributePage(), 1);
    EXPECT_EQ(footerOf(table), QStringLiteral("101–200 of 281 | 2 / 3"));
    EXPECT_EQ(column(table, 1), ids.mid(100, 100));
    clickNext();
    EXPECT_EQ(viewer->attributePage(), 2);
    EXPECT_EQ(footerOf(table), QStringLiteral("201–281 of 281 | 3 / 3"));
    EXPECT_EQ(column(table, 1), ids.mid(200));
    EXPECT_FALSE(table.nextButton()->isEnabled());
    EXPECT_TRUE(table.previousButton()->isEnabled());
    // The disabled button does nothing.
    clickNext();
    EXPECT_EQ(viewer->attributePage(), 2);
    EXPECT_EQ(footerOf(table), QStringLiteral("201–281 of 281 | 3 / 3"));
    clickPrevious();
    EXPECT_EQ(footerOf(table), QStringLiteral("101–200 of 281 | 2 / 3"));
    clickPrevious();
    EXPECT_EQ(footerOf(table), QStringLiteral("1–100 of 281 | 1 / 3"));
    EXPECT_FALSE(table.previousButton()->isEnabled());
}

TEST_F(AttributeTableWindowTest, TypingReturnsToTheFirstPageAndSearchesAcrossPages)
{
    const AttributeTable& table = showRoads();
    clickNext();
    clickNext();
    ASSERT_EQ(viewer->attributePage(), 2);

    search(QStringLiteral("  SEGMENT 1 "));
    EXPECT_EQ(table.searchField()->text(), QStringLiteral("  SEGMENT 1 "));
    EXPECT_EQ(viewer->attributePage(), 0);
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes  –  Roads (111)"));
    EXPECT_EQ(footerOf(table), QStringLiteral("1–100 of 111 | 1 / 2"));
    clickNext();
    EXPECT_EQ(footerOf(table), QStringLiteral("101–111 of 111 | 2 / 2"));
    EXPECT_EQ(column(table, 1),
              (QStringList{"189", "190", "191", "192", "193", "194", "195", "196", "197", "198", "199"}));
    // Another text, typed on the second page, returns to the first.
    search(QStringLiteral("segment 19"));
    EXPECT_EQ(viewer->attributePage(), 0);
    EXPECT_EQ(footerOf(table), QStringLiteral("1–11 of 11 | 1 / 1"));
    EXPECT_EQ(column(table, 1),
              (QStringList{"19", "190", "191", "192", "193", "194", "195", "196", "197", "198", "199"}));

    // Blanks show everything; a text matching nothing says so and hides the footer.
    search(QStringLiteral("   "));
    EXPECT_EQ(footerOf(table), QStringLiteral("1–100 of 250 | 1 / 3"));
    search(QStringLiteral("no such road"));
    EXPECT_TRUE(table.placeholder()->isVisible());
    EXPECT_EQ(table.placeholder()->text(), QStringLiteral("No matching records."));
    EXPECT_FALSE(table.footer()->isVisible());
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes  –  Roads (0)"));
}

TEST_F(AttributeTableWindowTest, APageBeyondTheLastIsPulledBackAndKept)
{
    // The roads on their third page; removing them selects the last layer, which has fewer
    // features: its table shows its last page, and the screen keeps that page.
    const AttributeTable& table =
        showPackage(QStringLiteral("Two.kvx"), {{roadsSet(), "Roads"}, {realSet(kSpData "columbus.shp"), "Columbus"}});
    ASSERT_EQ(viewer->layers().size(), 2u);
    clickNext();
    clickNext();
    ASSERT_EQ(footerOf(table), QStringLiteral("201–250 of 250 | 3 / 3"));
    chooseLayerAction(0, QStringLiteral("Remove Layer"));
    ASSERT_EQ(viewer->layers().size(), 1u);
    const std::size_t count = viewer->layers()[0].features.size();
    ASSERT_LE(count, 100u);
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes  –  Columbus (%1)").arg(count));
    EXPECT_EQ(footerOf(table), QStringLiteral("1–%1 of %1 | 1 / 1").arg(count));
    EXPECT_EQ(viewer->attributePage(), 0);
    EXPECT_FALSE(table.nextButton()->isEnabled());
    EXPECT_FALSE(table.previousButton()->isEnabled());
}

TEST_F(AttributeTableWindowTest, ARowSelectsItsFeatureWithTheStatusAndZoomsToItEveryTime)
{
    const AttributeTable& table = showRoads();
    raiseTable();
    const std::size_t builds = std::size_t(table.buildCount());
    clickNext();
    ASSERT_NE(viewer->mapView(), nullptr);
    const double startZoom = viewer->mapView()->zoom();
    clickCell(4);
    ASSERT_TRUE(viewer->selectedFeature());
    EXPECT_EQ(viewer->selectedFeature()->id(), 105);
    EXPECT_EQ(viewer->selectedFeature(), viewer->layers()[0].features[104]);
    EXPECT_EQ(viewer->statusText(), QStringLiteral("Roads: feature 105 selected"));
    EXPECT_GT(std::size_t(table.buildCount()), builds);
    const AttributePageModel& rows = *table.pageModel();
    EXPECT_EQ(rows.selectedRow(), 4);
    EXPECT_EQ(rows.data(rows.index(4, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(rows.data(rows.index(3, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_TRUE(rows.data(rows.index(4, 1), Qt::FontRole).value<QFont>().bold());
    // The map zoomed in on the road.
    const double featureZoom = viewer->mapView()->zoom();
    EXPECT_GT(featureZoom, startZoom);

    // Back to the full extent; the same row again selects it again and zooms to it again.
    clickOn(viewer->zoomToExtentButton());
    ASSERT_DOUBLE_EQ(viewer->mapView()->zoom(), 1.0);
    clickCell(4, 0);
    EXPECT_EQ(viewer->selectedFeature(), viewer->layers()[0].features[104]);
    EXPECT_DOUBLE_EQ(viewer->mapView()->zoom(), featureZoom);
    EXPECT_EQ(table.pageModel()->selectedRow(), 4);
}

TEST_F(AttributeTableWindowTest, ARowClickKeepsTheScrollPositionAndANewPageStartsAtItsTop)
{
    // Narrow enough that the columns scroll sideways too.
    const AttributeTable& table = showRoads(QSize(800, 820));
    QTableView* view = table.table();
    QScrollBar* vertical = view->verticalScrollBar();
    QScrollBar* horizontal = view->horizontalScrollBar();
    ASSERT_GT(horizontal->maximum(), 0);
    for (int i = 0; i < 6; ++i)
        wheelOn(view->viewport(), QPoint(0, -120));
    wheelOn(view->viewport(), QPoint(-120, 0));
    const int down = vertical->value();
    const int across = horizontal->value();
    ASSERT_GT(down, 0);
    ASSERT_GT(across, 0);

    // A row low in the view, by its text.
    const QPoint at(view->viewport()->width() / 2, view->viewport()->height() - 12);
    const QModelIndex low = view->indexAt(at);
    ASSERT_TRUE(low.isValid());
    ASSERT_GT(low.row(), 2);
    clickOn(view->viewport(), at);
    ASSERT_TRUE(viewer->selectedFeature());
    EXPECT_EQ(viewer->selectedFeature(), viewer->layers()[0].features[std::size_t(low.row())]);
    EXPECT_EQ(table.pageModel()->selectedRow(), low.row());
    EXPECT_EQ(vertical->value(), down);
    EXPECT_EQ(horizontal->value(), across);
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(low).center()));

    // Another page starts at its top, scrolled across as before.
    clickNext();
    EXPECT_EQ(vertical->value(), 0);
    EXPECT_EQ(horizontal->value(), across);
}

TEST_F(AttributeTableWindowTest, TwoLayersOfTheSameNameEachShowTheirOwnValues)
{
    const AttributeTable& table =
        showPackage(QStringLiteral("Same.kvx"), {{roadsSet(), "Roads"}, {realSet(kSf "nc.shp"), "Roads"}});
    ASSERT_EQ(viewer->layers().size(), 2u);
    ASSERT_EQ(viewer->layers()[0].name, viewer->layers()[1].name);
    const QStringList firstIds = column(table, 1);
    EXPECT_EQ(firstIds.size(), 100);

    LayerPanelRow* second = viewer->layerPanel()->row(1);
    clickOn(second->textBlock());
    ASSERT_EQ(viewer->selectedLayer(), &viewer->layers()[1]);
    QStringList secondIds;
    for (const MapFeaturePointer& f : viewer->layers()[1].features)
        secondIds << QString::number(f->id());
    EXPECT_EQ(column(table, 1), secondIds);
    EXPECT_EQ(table.pageModel()->columnCount(), 2 + int(viewer->layers()[1].fields.size()));
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes  –  Roads (%1)").arg(viewer->layers()[1].features.size()));
    // A search runs on the layer shown, and a row selects that layer's feature.
    search(QStringLiteral("segment"));
    EXPECT_EQ(table.placeholder()->text(), QStringLiteral("No matching records."));
    search(QString());
    clickCell(0, 1);
    EXPECT_EQ(viewer->selectedLayer(), &viewer->layers()[1]);
    EXPECT_EQ(viewer->selectedFeature(), viewer->layers()[1].features[0]);

    clickOn(viewer->layerPanel()->row(0)->textBlock());
    EXPECT_EQ(column(table, 1), firstIds);
    EXPECT_FALSE(viewer->selectedFeature());
}

TEST_F(AttributeTableWindowTest, RowsAreBuiltOnlyWhenWhatTheyShowChanges)
{
    const AttributeTable& table = showRoads();
    const int builds = table.buildCount();
    // Hiding and showing the layer rebuilds the screen, not the rows.
    LayerPanelRow* row = viewer->layerPanel()->row(0);
    clickOn(row->visibilityBox());
    clickOn(row->visibilityBox());
    ASSERT_TRUE(viewer->layers()[0].visible);
    EXPECT_EQ(table.buildCount(), builds);
    // A rename shows at once without building rows.
    chooseLayerAction(0, QStringLiteral("Rename Layer"));
    auto* dialog = viewer->findChild<ModalDialog*>();
    ASSERT_NE(dialog, nullptr);
    keyClick(viewer.get(), Qt::Key_A, Qt::ControlModifier);
    typeText(viewer.get(), QStringLiteral("Streets"));
    ASSERT_TRUE(clickText(viewer.get(), QStringLiteral("Rename")));
    ASSERT_TRUE(waitFor([&] { return viewer->layers()[0].name == QStringLiteral("Streets"); }, 2000));
    settleEvents();
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes  –  Streets (250)"));
    EXPECT_EQ(table.buildCount(), builds);
    // A selection shows in the rows.
    clickCell(1);
    EXPECT_EQ(table.buildCount(), builds + 1);
    EXPECT_EQ(table.pageModel()->selectedRow(), 1);
    // So does clearing it, by selecting the layer again in the panel.
    clickOn(row->textBlock());
    ASSERT_FALSE(viewer->selectedFeature());
    EXPECT_EQ(table.buildCount(), builds + 2);
    EXPECT_EQ(table.pageModel()->selectedRow(), -1);
}

TEST_F(AttributeTableWindowTest, WithoutALayerItSaysSoAndItsBarsShowWhileThePointerIsOverIt)
{
    showViewer();
    const AttributeTable& table = *viewer->attributeTable();
    EXPECT_TRUE(table.placeholder()->isVisible());
    EXPECT_EQ(table.placeholder()->text(), QStringLiteral("Select a layer to view attributes."));
    EXPECT_EQ(table.titleText(), QStringLiteral("Attributes"));
    EXPECT_FALSE(table.footer()->isVisible());
    EXPECT_EQ(table.searchField()->placeholderText(), QStringLiteral("Search attributes…"));
    EXPECT_EQ(table.closeButton()->toolTip(), QStringLiteral("Close table"));

    desktop->filesAnswers << QStringList{roadsPackage()};
    clickOn(viewer->rail()->addButton());
    waitUntilIdle();
    moveOver(table.table()->viewport());
    EXPECT_TRUE(table.isHovered());
    EXPECT_TRUE(table.table()->styleSheet().contains(QStringLiteral("rgba(255,255,255,110)")));
    moveOver(viewer->mapArea());
    EXPECT_FALSE(table.isHovered());
    EXPECT_FALSE(table.table()->styleSheet().contains(QStringLiteral("rgba(255,255,255,110)")));
}

TEST_F(AttributeTableWindowTest, CloseTableAndShowAttributesKeepTheSearchAndPage)
{
    const AttributeTable& table = showRoads();
    search(QStringLiteral("segment 1"));
    clickNext();
    ASSERT_EQ(footerOf(table), QStringLiteral("101–111 of 111 | 2 / 2"));
    clickOn(table.closeButton());
    EXPECT_FALSE(viewer->attributesVisible());
    EXPECT_FALSE(table.isVisible());
    EXPECT_EQ(viewer->attributesButton()->label(), QStringLiteral("Show Attributes"));
    clickOn(viewer->attributesButton());
    EXPECT_TRUE(viewer->attributesVisible());
    EXPECT_TRUE(table.isVisible());
    EXPECT_EQ(viewer->attributesButton()->label(), QStringLiteral("Hide Attributes"));
    EXPECT_EQ(table.searchField()->text(), QStringLiteral("segment 1"));
    EXPECT_EQ(viewer->attributePage(), 1);
    EXPECT_EQ(footerOf(table), QStringLiteral("101–111 of 111 | 2 / 2"));
}

TEST(AttributeTablePictures, BothThemes)
{
    QTemporaryDir dir;
    std::vector<MapLayerSource> layers = viewerLayersOf(writeGeneratedLineSet(dir.path(), 250, 3), QDir(dir.path()));
    ASSERT_EQ(layers.size(), 1u);
    layers[0].name = QStringLiteral("Roads");
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        std::unique_ptr<LumecartaOneFormloomApp> root = themedRoot(brightness);
        AttributeTableModel model;
        auto* table = new AttributeTable(model, {});
        showIn(*root, table, QSize(820, 320));
        table->setInputs({&layers[0], layers[0].features[2], QString(), 0});
        moveOver(table->table()->viewport());
        QTest::qWait(150);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        saveGrab(root->grab().toImage(), QStringLiteral("attribute-table-") + theme);
        table->setInputs({&layers[0], layers[0].features[2], QStringLiteral("segment 2"), 0});
        settleEvents();
        saveGrab(table->grab().toImage(), QStringLiteral("attribute-table-search-") + theme);
    }
}
