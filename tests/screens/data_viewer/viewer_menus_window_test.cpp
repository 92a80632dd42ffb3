// The Data Viewer's floating menus and drop-down lists, driven through the window: a click
// on an entry chooses it, Escape closes only the menu or list, and presses on them stay
// with them.
#include "screens/data_viewer/panels/layer_properties_dialog.h"
#include "screens/data_viewer/viewer_window_support.h"
#include "support/floating_menu_checks.h"
#include "widgets/value_drop_down.h"

#include <QAbstractItemView>

using namespace formloom;
using namespace formloom::test;

namespace {

// Adds a helper that opens one package holding the counties layer through the rail.
class ViewerMenusWindowTest : public test::ViewerWindowTest {
protected:
    void showCounties()
    {
        // One layer, named "nc", compiled from the nc.shp set into Counties.kvx.
        const QString path = package(QStringLiteral("Counties.kvx"), {{realSet(kSf "nc.shp"), QStringLiteral("nc")}});
        showViewer();
        addThroughRail({path});
        ASSERT_EQ(viewer->layers().size(), 1u);
    }
};

} // namespace

TEST_F(ViewerMenusWindowTest, TheLayerMenuChoosesOnAClickClosesOnEscapeAndKeepsItsPresses)
{
    showCounties();
    // The check is given the menu's name, a way to open it, the entry to click and a test that the
    // entry's dialog opened.
    test::checkFloatingMenu({"layer menu", [&] { return openLayerMenu(0); }, QStringLiteral("Layer Information"),
                             [&] { return viewer->findChild<ModalDialog*>() != nullptr; }},
                            viewer.get());
}

TEST_F(ViewerMenusWindowTest, AValueDropDownsListChoosesOnAClickAndEscapeClosesOnlyTheList)
{
    showCounties();
    chooseLayerAction(0, QStringLiteral("Layer Properties"));
    auto* dialog = viewer->findChild<LayerPropertiesDialog*>();
    ASSERT_NE(dialog, nullptr);
    ValueDropDown* dropDown = dialog->dropDown(QStringLiteral("Fill colour"));
    ASSERT_NE(dropDown, nullptr);
    // At least three entries, so rows 1 and 2 both exist for the choice below.
    ASSERT_GE(dropDown->count(), 3);
    QAbstractItemView* list = dropDown->view();
    auto openList = [&] {
        clickOn(dropDown);
        EXPECT_TRUE(test::waitFor([&] { return list->isVisible(); }, 2000));
    };

    openList();
    {
        // A press on the list's window (its frame round the rows) stays with the list.
        test::PressWitness witness;
        // The point is at the middle of the top edge, one pixel down, on the frame and not on a
        // row.
        test::pressOn(list->window(), QPoint(list->window()->width() / 2, 1));
        test::releaseOn(list->window(), QPoint(list->window()->width() / 2, 1));
        EXPECT_TRUE(witness.staysWithin(list->window()));
    }
    // Escape is sent only while the list is still shown.
    if (list->isVisible())
        keyClick(viewer.get(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitFor([&] { return !list->isVisible(); }, 2000));
    EXPECT_TRUE(dialog->isVisible());

    const int before = dropDown->currentIndex();
    // Picks a row other than the current one: 0 gives 2, 2 gives 1.
    const int wanted = before == 2 ? 1 : 2;
    openList();
    const QModelIndex row = list->model()->index(wanted, 0);
    // Scrolling first keeps the row's rectangle inside the viewport, so the click lands on it.
    list->scrollTo(row);
    clickOn(list->viewport(), list->visualRect(row).center());
    EXPECT_TRUE(test::waitFor([&] { return !list->isVisible(); }, 2000));
    EXPECT_EQ(dropDown->currentIndex(), wanted);
    EXPECT_EQ(dropDown->shownText(), list->model()->index(wanted, 0).data().toString());
    EXPECT_TRUE(dialog->isVisible());
}
