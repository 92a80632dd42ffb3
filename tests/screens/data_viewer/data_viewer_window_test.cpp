// The Data Viewer in its window, driven through the window: packages opened with the rail,
// layer commands chosen from the layer menu.
#include "screens/data_viewer/viewer_window_support.h"
#include "widgets/modal_dialog.h"

using namespace formloom;

namespace {

class DataViewerWindowTest : public test::ViewerWindowTest {};

} // namespace

TEST_F(DataViewerWindowTest, TheRailOpensAPackageAndTheLayerMenuDescribesItsLayer)
{
    const QString path = package(QStringLiteral("Counties.kvx"), {{realSet(kSf "nc.shp"), QStringLiteral("nc")}});
    showViewer();
    addThroughRail({path});
    ASSERT_EQ(viewer->layers().size(), 1u);
    EXPECT_EQ(viewer->layers()[0].name, QStringLiteral("Counties"));
    chooseLayerAction(0, QStringLiteral("Layer Information"));
    auto* dialog = viewer->findChild<ModalDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Layer Information — Counties"));
    ASSERT_TRUE(test::clickText(viewer.get(), QStringLiteral("Close")));
    EXPECT_TRUE(test::waitFor([&] { return viewer->findChild<ModalDialog*>() == nullptr; }, 2000));
}
