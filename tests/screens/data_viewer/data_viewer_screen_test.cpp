// The Data Viewer screen offscreen with packages made from real shapefile sets: opening,
// Save, Export Layer, the layer menu, failures, the finish hold and the panel handles.
#include "screens/data_viewer/data_viewer_screen.h"

#include "core/date_time.h"
#include "screens/data_viewer/compact_map_button.h"
#include "screens/data_viewer/data_viewer_footer.h"
#include "screens/data_viewer/data_viewer_rail.h"
#include "screens/data_viewer/data_viewer_top_bar.h"
#include "screens/data_viewer/footer_progress_bar.h"
#include "screens/data_viewer/panel_resize_handle.h"
#include "screens/data_viewer/panels/attribute_table.h"
#include "screens/data_viewer/panels/layer_panel.h"
#include "services/kvx_package_service.h"
#include "services/shapefile_compiler_service.h"
#include "support/manual_timer.h"
#include "support/real_shapefile_sets.h"
#include "support/test_support.h"
#include "widgets/desktop_services.h"
#include "widgets/modal_dialog.h"
#include "widgets/outlined_field.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace formloom;
using formloom::test::ManualTimers;

namespace {

// Screenshots taken by grab() land in this folder, which is fixed at build time by the
// FORMLOOM_TEST_OUTPUT macro; grab() creates it before each save.
const QString kGrabs = QStringLiteral(FORMLOOM_TEST_OUTPUT "/viewer/");

// Each test gets a fresh temporary folder, a ScriptedDesktopServices that answers the screen's
// file dialogs from queued answers and records every call, and manual timers, so a finish hold
// only ends when the test fires it.
class DataViewerScreenTest : public ::testing::Test {
protected:
    // The packages are compiled from the real shapefile sets. When those could not be fetched, the
    // whole test is skipped rather than failed, because package() dereferences
    // realShapefileSets().
    void SetUp() override
    {
        if (!test::realShapefileSets())
            GTEST_SKIP() << "the real shapefile sets could not be fetched";
        // The temporary folder must exist, since every package, copy and save target in these
        // tests is placed in it.
        ASSERT_TRUE(dir_.isValid());
    }

    // A package at `name` in the test folder holding the compiled layers of the sets (paths
    // inside the fixture cache), named as given.
    QString package(const QString& name, const QList<std::pair<const char*, const char*>>& sets)
    {
        // Each set is compiled synchronously and given the requested layer name. The path is the
        // fixture cache folder joined with the set's relative path, such as the NC macro's literal
        // concatenation.
        std::vector<MapLayerSource> layers;
        for (const auto& [set, layerName] : sets) {
            MapLayerSource layer = ShapefileCompilerService().compileInWorker(*test::realShapefileSets() +
                                                                              QLatin1Char('/') + QLatin1String(set));
            layer.name = QString::fromUtf8(layerName);
            layers.push_back(std::move(layer));
        }
        // The test opens whatever path writePackage returns. The owner string and the current UTC
        // time are only package metadata and are not checked here.
        return KvxPackageService().writePackage(layers, dir_.filePath(name), QStringLiteral("p"), DateTime::nowUtc());
    }

    // A shown screen of 1200 by 800 whose holds and creep the test fires by hand.
    std::unique_ptr<DataViewerScreen> screen(const QString& initialPath = QString())
    {
        // The timer factory hands every timer the screen creates to timers_. The finish hold and
        // the progress creep therefore never fire on their own.
        auto s = std::make_unique<DataViewerScreen>(initialPath, desktop_, nullptr,
                                                    DataViewerScreen::MapServicesSource{}, timers_.factory());
        // The fixed 1200 by 800 size is what the panel clamps are computed from. For example, the
        // maximum layer panel width is min(1200 × 0.42, 520) = 504.
        s->resize(1200, 800);
        s->show();
        return s;
    }

    // Waits for the operation under way to reach its finish hold (or its end), then ends the hold.
    void settle(DataViewerScreen& s)
    {
        // The wait succeeds once the screen is idle or a finish hold is pending. Firing that hold
        // can start the next step, such as the next package of a multi-file add, so the loop keeps
        // firing holds until none remains.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.isBusy() || holdPending(); }, 60000));
        while (holdPending()) {
            hold()->fire();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !s.isBusy() || holdPending(); }, 60000));
        }
    }

    // The finish hold is recognised only by its delay: the first pending timer whose delay equals
    // kFinishHoldMs is returned, or null when none is pending.
    ManualTimers::Timer* hold() const
    {
        for (ManualTimers::Timer* t : timers_.all()) {
            if (t->isPending() && t->delayMs == DataViewerProgress::kFinishHoldMs)
                return t;
        }
        return nullptr;
    }
    bool holdPending() const { return hold() != nullptr; }

    // Layer names in the screen's order, for comparison against whole expected lists.
    static QStringList names(const DataViewerScreen& s)
    {
        QStringList out;
        for (const MapLayerSource& layer : s.layers())
            out << layer.name;
        return out;
    }

    // An empty string means no snack bar message is showing; several tests rely on that.
    static QString snack(const DataViewerScreen& s) { return s.snackBar()->currentMessage(); }

    static void grab(QWidget& w, const QString& name)
    {
        QDir().mkpath(kGrabs);
        // An ASSERT here only returns from this helper, so a failed save marks the test failed but
        // does not stop it.
        ASSERT_TRUE(w.grab().save(kGrabs + name));
    }

    QTemporaryDir dir_;
    // The same services object is shared with every screen the test makes. Answers queued here are
    // consumed in order by that screen's dialogs.
    std::shared_ptr<ScriptedDesktopServices> desktop_ = std::make_shared<ScriptedDesktopServices>();
    ManualTimers timers_;
};

// These macros rely on kSf and kSpData being string literals, so that adjacent-literal
// concatenation yields a path relative to the fixture cache.
#define NC kSf "nc.shp"
#define BALTIM kSpData "baltim.shp"
#define COLUMBUS kSpData "columbus.shp"

} // namespace

TEST_F(DataViewerScreenTest, OpensAPackageNamedAfterItsFileAndHoldsTheFinishFor700Ms)
{
    // The stored layer name is roads_v2. The next checks expect "Roads" instead: a single-layer
    // package is named after its file stem, even with an upper-case extension.
    const QString roads = package(QStringLiteral("Roads.KVX"), {{NC, "roads_v2"}});
    auto s = screen();
    EXPECT_EQ(s->statusText(), DataViewerScreen::kStartStatus);
    EXPECT_EQ(s->footer()->height(), DataViewerFooter::kStatusHeight);
    // The open runs in the background. The checks that follow see its first state right away:
    // busy, a 0.08 progress value that creeps, and the taller progress footer.
    s->loadKvxPath(roads);
    EXPECT_TRUE(s->isBusy());
    EXPECT_TRUE(s->rail()->isBusy());
    EXPECT_EQ(s->statusText(), QStringLiteral("Opening compiled .kvx package…"));
    EXPECT_EQ(*s->progress().label(), QStringLiteral("Decoding .kvx package in background"));
    EXPECT_DOUBLE_EQ(*s->progress().value(), 0.08);
    EXPECT_TRUE(s->progress().isCreeping());
    EXPECT_EQ(s->footer()->height(), DataViewerFooter::kProgressHeight);

    // Reaching the hold means decoding is finished. The layer is already added and selected while
    // the bar stays at 100% and the screen stays busy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdPending(); }, 60000));
    // 100 % with the finish label until the hold ends; still busy meanwhile.
    EXPECT_DOUBLE_EQ(*s->progress().value(), 1.0);
    EXPECT_EQ(s->footer()->shownText(), QStringLiteral("Lumecarta package opened"));
    EXPECT_EQ(s->footer()->progressBar()->percentText(), QStringLiteral("100%"));
    EXPECT_TRUE(s->isBusy());
    EXPECT_EQ(names(*s), QStringList{QStringLiteral("Roads")});
    EXPECT_EQ(s->statusText(), QStringLiteral("1 layer added · 1 total layer loaded."));
    EXPECT_EQ(s->packageName(), QStringLiteral("Roads"));
    ASSERT_NE(s->selectedLayer(), nullptr);
    EXPECT_EQ(s->selectedLayer()->serial(), s->layers().front().serial());
    grab(*s, QStringLiteral("open_finish_hold.png"));
    // Ending the hold clears the progress value and busy state and returns the footer to the
    // status line's height.
    hold()->fire();
    EXPECT_FALSE(s->progress().value());
    EXPECT_FALSE(s->isBusy());
    EXPECT_EQ(s->footer()->shownText(), QStringLiteral("1 layer added · 1 total layer loaded."));
    EXPECT_EQ(s->footer()->height(), DataViewerFooter::kStatusHeight);

    // Again: the single-layer rename skips the uniqueness step.
    s->loadKvxPath(roads);
    settle(*s);
    EXPECT_EQ(names(*s), (QStringList{QStringLiteral("Roads"), QStringLiteral("Roads")}));
    EXPECT_EQ(s->statusText(), QStringLiteral("1 layer added · 2 total layers loaded."));
    grab(*s, QStringLiteral("two_layers.png"));
}

TEST_F(DataViewerScreenTest, AddKvxOpensEveryChosenPackageInTurnPastOneThatFails)
{
    const QString two = package(QStringLiteral("two.kvx"), {{NC, "Counties"}, {BALTIM, "Counties"}});
    const QString damaged = dir_.filePath(QStringLiteral("damaged.kvx"));
    ASSERT_TRUE(test::writeFile(damaged, test::readFile(two).left(300)));
    const QString one = package(QStringLiteral("Sales.kvx"), {{BALTIM, "baltim"}});
    // One answer carrying four paths: a valid two-layer package, an empty path, a package
    // truncated to 300 bytes, and a single-layer package. Only the first and last add layers.
    desktop_->filesAnswers << QStringList{two, QString(), damaged, one};
    auto s = screen();
    s->rail()->addButton()->click();
    // Several files are chosen through one openFiles dialog. Later clicks made while busy must not
    // open another.
    ASSERT_EQ(desktop_->calls.size(), 1);
    EXPECT_EQ(desktop_->calls[0].kind, QStringLiteral("openFiles"));
    EXPECT_EQ(desktop_->calls[0].title, QStringLiteral("Add Lumecarta Package"));
    EXPECT_EQ(desktop_->calls[0].extensions, QStringList{QStringLiteral("kvx")});
    // While busy the rail's buttons do nothing.
    s->rail()->addButton()->click();
    s->rail()->saveButton()->click();
    EXPECT_EQ(desktop_->calls.size(), 1);

    settle(*s);
    // settle() can return in the gap between two packages, so this waits until all three layers
    // are in and nothing is pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->layers().size() == 3 && !s->isBusy() && !holdPending(); }, 60000));
    // Two layers of one package keep equal names; the failure's snack bar came in between.
    EXPECT_EQ(names(*s),
              (QStringList{QStringLiteral("Counties"), QStringLiteral("Counties"), QStringLiteral("Sales")}));
    // The package name comes from the first package opened. The status line and the selection
    // reflect the last one, Sales, whose single layer takes its file's stem.
    EXPECT_EQ(s->packageName(), QStringLiteral("two"));
    EXPECT_EQ(s->statusText(), QStringLiteral("1 layer added · 3 total layers loaded."));
    EXPECT_FALSE(snack(*s).isEmpty());
    EXPECT_EQ(s->selectedLayer()->name, QStringLiteral("Sales"));
}

TEST_F(DataViewerScreenTest, ADamagedPackageFailsWithTheStatusLineAndItsMessageAndAddsNothing)
{
    const QString damaged = dir_.filePath(QStringLiteral("damaged.kvx"));
    // The file begins like a zip archive but holds nothing else a package needs, so decoding fails
    // after the open has started.
    ASSERT_TRUE(test::writeFile(damaged, QByteArray("PK\x03\x04 not really a package")));
    auto s = screen();
    s->loadKvxPath(damaged);
    settle(*s);
    EXPECT_TRUE(s->layers().empty());
    EXPECT_EQ(s->statusText(), QStringLiteral("Unable to open .kvx package."));
    EXPECT_FALSE(s->progress().value());
    EXPECT_FALSE(s->progress().isCreeping());
    EXPECT_FALSE(snack(*s).isEmpty());
    // A failed open leaves the default package name, adds no layers and clears the progress bar.
    EXPECT_EQ(s->packageName(), QStringLiteral("Field Data"));
    grab(*s, QStringLiteral("open_failed.png"));
}

TEST_F(DataViewerScreenTest, TheWindowArgumentOpensAfterTheFirstFrame)
{
    const QString path = package(QStringLiteral("Counties.kvx"), {{NC, "nc"}});
    auto s = std::make_unique<DataViewerScreen>(path, desktop_, nullptr, DataViewerScreen::MapServicesSource{},
                                                timers_.factory());
    s->resize(1200, 800);
    // Pending events are processed before show(). This proves the constructor's path does not
    // begin opening on its own.
    QCoreApplication::processEvents();
    EXPECT_FALSE(s->isBusy()); // nothing before it is shown
    s->show();
    EXPECT_FALSE(s->isBusy()); // nor inside the first show
    // The open begins only after the first show has completed, on a later turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->isBusy(); }, 10000));
    settle(*s);
    EXPECT_EQ(names(*s), QStringList{QStringLiteral("Counties")});
    EXPECT_EQ(s->statusText(), QStringLiteral("1 layer added · 1 total layer loaded."));
    ASSERT_NE(s->mapView(), nullptr);
    EXPECT_EQ(s->mapView()->inputs().layers.size(), 1u);
    // Without a native renderer the vector painter draws the layer into the map view.
    QWidget* map = s->mapView();
    const bool drawn = QTest::qWaitFor(
        [&] {
            const QImage image = map->grab().toImage();
            const QRgb c = image.pixel(image.width() / 2, image.height() / 2);
            // The map counts as drawn once its centre pixel is no longer near white, meaning any
            // channel is below 240.
            return qRed(c) < 240 || qGreen(c) < 240 || qBlue(c) < 240;
        },
        10000);
    // The screenshot is saved before the check, so a failing run still leaves the image behind.
    grab(*s, QStringLiteral("window_argument.png"));
    EXPECT_TRUE(drawn);
}

TEST_F(DataViewerScreenTest, SaveWritesEveryLayerWithItsShownLookAndThePointForm)
{
    const QString source = package(QStringLiteral("Field.kvx"), {{NC, "Counties"}, {BALTIM, "Houses"}});
    auto s = screen();
    s->loadKvxPath(source);
    settle(*s);
    const QString target = dir_.filePath(QStringLiteral("out/Saved"));
    QDir().mkpath(dir_.filePath(QStringLiteral("out")));
    desktop_->fileAnswers << target;
    // Hiding layer 0 through its menu must be carried into the saved package, as saved[0].visible
    // shows below.
    s->runLayerContextAction(QStringLiteral("visibility"), 0);
    s->rail()->saveButton()->click();
    ASSERT_EQ(desktop_->calls.back().kind, QStringLiteral("saveFile"));
    EXPECT_EQ(desktop_->calls.back().title, QStringLiteral("Export Lumecarta map package"));
    // The suggested file name is the package name with the .kvx extension.
    EXPECT_EQ(desktop_->calls.back().suggestedName, QStringLiteral("Field.kvx"));
    EXPECT_TRUE(s->isBusy());
    // Save starts by reading layer 1 of 2 at a 0.05 progress value, and names the layer in both
    // the status and the bar label.
    EXPECT_EQ(s->statusText(), QStringLiteral("Reading full dataset 1 of 2: Counties…"));
    EXPECT_EQ(*s->progress().label(), QStringLiteral("Reading Counties"));
    EXPECT_DOUBLE_EQ(*s->progress().value(), 0.05);

    ASSERT_TRUE(QTest::qWaitFor([&] { return holdPending(); }, 60000));
    // The status names the file written, with the extension the package takes.
    EXPECT_EQ(s->statusText(), QStringLiteral("Export completed: ") + target + QStringLiteral(".kvx"));
    EXPECT_EQ(s->footer()->shownText(), QStringLiteral("Export complete"));
    // The success snack bar must not appear while the hold is showing "Export complete". It
    // appears only after the hold is fired.
    EXPECT_TRUE(snack(*s).isEmpty() || snack(*s) != QStringLiteral("The .kvx package was exported successfully."));
    hold()->fire();
    EXPECT_EQ(snack(*s), QStringLiteral("The .kvx package was exported successfully."));
    EXPECT_FALSE(s->isBusy());

    // The shown point layer took the point form; the saved package has the full data.
    const MapLayerSource& houses = s->layers()[1];
    // The point form on the shown point layer means stroke equals fill and the outline width is
    // zero. The saved copy carries the same stroke colour.
    EXPECT_EQ(houses.style.strokeColor, houses.style.fillColor);
    EXPECT_EQ(houses.style.outlineWidth, 0.0);
    const std::vector<MapLayerSource> saved =
        KvxPackageService().readPackage(target + QStringLiteral(".kvx"), KvxGeometry::Full);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].name, QStringLiteral("Counties"));
    EXPECT_FALSE(saved[0].visible);
    EXPECT_EQ(saved[1].name, QStringLiteral("Houses"));
    EXPECT_EQ(saved[1].style.strokeColor, houses.style.fillColor);
    const std::vector<MapLayerSource> full = KvxPackageService().readPackage(source, KvxGeometry::Full);
    // The saved layers keep the full features and fields of the source, not any reduced form used
    // for display.
    EXPECT_EQ(saved[0].features.size(), full[0].features.size());
    EXPECT_EQ(saved[0].fields, full[0].fields);
}

TEST_F(DataViewerScreenTest, SaveWithNoLayerOnlyAsks)
{
    auto s = screen();
    s->rail()->saveButton()->click();
    // With no layers, Save only shows the snack bar message. No dialog is asked for and the status
    // is unchanged.
    EXPECT_TRUE(desktop_->calls.isEmpty());
    EXPECT_EQ(snack(*s), QStringLiteral("Import at least one Shapefile before exporting."));
    EXPECT_EQ(s->statusText(), DataViewerScreen::kStartStatus);
}

TEST_F(DataViewerScreenTest, SaveFailuresShowTheirStatusAndMessageAndWriteNothing)
{
    const QString source = package(QStringLiteral("Field.kvx"), {{NC, "Counties"}, {BALTIM, "Houses"}});
    const QString other = package(QStringLiteral("Other.kvx"), {{COLUMBUS, "Columbus"}});
    struct Case {
        const char* what;
        // Runs after the open has settled and before the save. It breaks the file that the save
        // must read the layers back from.
        std::function<void(DataViewerScreen&)> before; // breaks something after the open
        QString target;
        QString message; // a part of the snack bar's text
    };
    // A folder that cannot be written even by an administrator: its place is taken by a file.
    ASSERT_TRUE(test::writeFile(dir_.filePath(QStringLiteral("locked")), "a file"));
    const Case cases[] = {
        {"package removed", [&](DataViewerScreen&) { QFile::remove(dir_.filePath(QStringLiteral("copy.kvx"))); },
         dir_.filePath(QStringLiteral("a.kvx")), QString()},
        {"package replaced by another",
         [&](DataViewerScreen&) {
             QFile::remove(dir_.filePath(QStringLiteral("copy.kvx")));
             QFile::copy(other, dir_.filePath(QStringLiteral("copy.kvx")));
         },
         dir_.filePath(QStringLiteral("b.kvx")), QStringLiteral("Nothing was written")},
        {"unwritable folder", [](DataViewerScreen&) {}, dir_.filePath(QStringLiteral("locked/c.kvx")), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of the source and a new screen, so one case's damage
        // cannot reach the next.
        QFile::remove(dir_.filePath(QStringLiteral("copy.kvx")));
        ASSERT_TRUE(QFile::copy(source, dir_.filePath(QStringLiteral("copy.kvx"))));
        auto s = screen();
        s->loadKvxPath(dir_.filePath(QStringLiteral("copy.kvx")));
        settle(*s);
        ASSERT_EQ(s->layers().size(), 2u);
        c.before(*s);
        desktop_->fileAnswers << c.target;
        s->exportKvx();
        settle(*s);
        EXPECT_EQ(s->statusText(), QStringLiteral("Export failed."));
        EXPECT_FALSE(s->progress().value());
        EXPECT_FALSE(s->isBusy());
        EXPECT_FALSE(snack(*s).isEmpty());
        EXPECT_TRUE(snack(*s).contains(c.message)) << snack(*s).toStdString();
        // A failure leaves no file at the target and keeps both layers in the screen.
        EXPECT_FALSE(QFile::exists(c.target));
        EXPECT_EQ(s->layers().size(), 2u);
        if (QString(c.what) == QLatin1String("unwritable folder"))
            grab(*s, QStringLiteral("save_failed.png"));
    }
    // The file standing in the folder's place is left byte for byte as it was.
    EXPECT_EQ(test::readFile(dir_.filePath(QStringLiteral("locked"))), QByteArray("a file"));
}

TEST_F(DataViewerScreenTest, SavingOverItsOwnPackageReplacesItWholeAndLaterSavesReadTheRightLayers)
{
    const QString source = package(QStringLiteral("Field.kvx"), {{NC, "Counties"}, {BALTIM, "Houses"}});
    auto s = screen();
    s->loadKvxPath(source);
    settle(*s);
    // The first layer goes; the package is written over with the second alone.
    s->runLayerContextAction(QStringLiteral("remove"), 0);
    ASSERT_EQ(names(*s), QStringList{QStringLiteral("Houses")});
    desktop_->fileAnswers << source;
    s->exportKvx();
    settle(*s);
    ASSERT_EQ(s->statusText(), QStringLiteral("Export completed: ") + source);
    std::vector<MapLayerSource> written = KvxPackageService().readPackage(source);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].name, QStringLiteral("Houses"));
    // The remaining layer is now layer 1 of the new package, and is read from there.
    desktop_->fileAnswers << dir_.filePath(QStringLiteral("again.kvx"));
    s->exportKvx();
    settle(*s);
    EXPECT_EQ(s->statusText(), QStringLiteral("Export completed: ") + dir_.filePath(QStringLiteral("again.kvx")));
    written = KvxPackageService().readPackage(dir_.filePath(QStringLiteral("again.kvx")));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].name, QStringLiteral("Houses"));
    EXPECT_EQ(written[0].featureCount(), s->layers()[0].featureCount());
}

TEST_F(DataViewerScreenTest, SaveWorksOnTheLayersAsTheyWereWhenItStarted)
{
    const QString source = package(QStringLiteral("Field.kvx"), {{NC, "Counties"}, {BALTIM, "Houses"}});
    auto s = screen();
    s->loadKvxPath(source);
    settle(*s);
    desktop_->fileAnswers << dir_.filePath(QStringLiteral("snap.kvx"));
    // The save takes its layer list when it starts, so the removals below change the window but
    // not what gets written.
    s->exportKvx();
    // The layer menu stays usable meanwhile: both layers go while the first is read.
    s->runLayerContextAction(QStringLiteral("remove"), 1);
    s->runLayerContextAction(QStringLiteral("remove"), 0);
    EXPECT_TRUE(s->layers().empty());
    // Removing every layer also clears the selection.
    EXPECT_EQ(s->selectedLayer(), nullptr);
    settle(*s);
    const std::vector<MapLayerSource> written =
        KvxPackageService().readPackage(dir_.filePath(QStringLiteral("snap.kvx")));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].name, QStringLiteral("Houses"));
}

TEST_F(DataViewerScreenTest, ExportLayerWritesOneLayerAndEndsOnReady)
{
    const QString source = package(QStringLiteral("Field.kvx"), {{NC, "Counties"}, {BALTIM, "Houses: 2024"}});
    auto s = screen();
    s->loadKvxPath(source);
    settle(*s);
    desktop_->fileAnswers << dir_.filePath(QStringLiteral("houses.kvx"));
    s->runLayerContextAction(QStringLiteral("export"), 1);
    EXPECT_EQ(desktop_->calls.back().title, QStringLiteral("Export layer as .kvx"));
    // The colon in the layer name becomes an underscore in the suggested file name, while the
    // status and progress label keep the name as it is.
    EXPECT_EQ(desktop_->calls.back().suggestedName, QStringLiteral("Houses_ 2024.kvx"));
    EXPECT_EQ(s->statusText(), QStringLiteral("Exporting Houses: 2024…"));
    EXPECT_EQ(*s->progress().label(), QStringLiteral("Exporting Houses: 2024"));
    EXPECT_DOUBLE_EQ(*s->progress().value(), 0.05);
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdPending(); }, 60000));
    grab(*s, QStringLiteral("export_layer_hold.png"));
    hold()->fire();
    EXPECT_EQ(snack(*s), QStringLiteral("Layer exported successfully."));
    // Export Layer ends on "Ready." rather than a completion line naming the file.
    EXPECT_EQ(s->statusText(), QStringLiteral("Ready."));
    // Export Layer does not set the point form.
    EXPECT_NE(s->layers()[1].style.strokeColor, s->layers()[1].style.fillColor);
    const std::vector<MapLayerSource> written =
        KvxPackageService().readPackage(dir_.filePath(QStringLiteral("houses.kvx")));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].name, QStringLiteral("Houses: 2024"));

    // A failure ends on "Ready." as well, with the failure's message.
    QFile::remove(source);
    desktop_->fileAnswers << dir_.filePath(QStringLiteral("counties.kvx"));
    s->runLayerContextAction(QStringLiteral("export"), 0);
    settle(*s);
    EXPECT_EQ(s->statusText(), QStringLiteral("Ready."));
    EXPECT_FALSE(snack(*s).isEmpty());
    EXPECT_NE(snack(*s), QStringLiteral("Layer exported successfully."));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("counties.kvx"))));
}

TEST_F(DataViewerScreenTest, RenameRemoveAndDescribeFromTheLayerMenu)
{
    const QString source =
        package(QStringLiteral("Field.kvx"), {{NC, "Counties"}, {BALTIM, "Houses"}, {COLUMBUS, "Columbus"}});
    auto s = screen();
    s->loadKvxPath(source);
    settle(*s);

    s->runLayerContextAction(QStringLiteral("rename"), 1);
    auto* dialog = s->findChild<ModalDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Rename Layer"));
    auto* field = dialog->findChild<OutlinedField*>(QStringLiteral("layerNameField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->label(), QStringLiteral("Layer name"));
    EXPECT_EQ(field->lineEditor()->text(), QStringLiteral("Houses"));
    // The dialog opens with the current name filled in and the field focused.
    EXPECT_TRUE(field->lineEditor()->hasFocus());
    field->lineEditor()->setText(QStringLiteral("  Homes  "));
    // Enter in the field does not confirm.
    QTest::keyClick(field->lineEditor(), Qt::Key_Return);
    ASSERT_NE(s->findChild<ModalDialog*>(), nullptr);
    EXPECT_EQ(s->layers()[1].name, QStringLiteral("Houses"));
    grab(*s, QStringLiteral("rename_dialog.png"));
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->text() == QStringLiteral("Rename"))
            b->click();
    }
    // Closed dialogs are deleted later. Flushing deferred deletes keeps the next findChild from
    // finding the old dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Confirming trims the surrounding spaces from "  Homes  ".
    EXPECT_EQ(s->layers()[1].name, QStringLiteral("Homes"));

    s->runLayerContextAction(QStringLiteral("info"), 0);
    dialog = s->findChild<ModalDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Layer Information — Counties"));
    const QString info = dialog->findChild<QTextEdit*>(QStringLiteral("layerInformationText"))->toPlainText();
    const QStringList lines = info.split(QLatin1Char('\n'));
    // The information text has exactly seven lines, including geometry, feature count, CRS and
    // source path.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("Geometry: ") + s->layers()[0].geometryType);
    EXPECT_EQ(lines[1], QStringLiteral("Features: 100"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("CRS: "))) << lines[4].toStdString();
    EXPECT_EQ(lines[6], QStringLiteral("Source: ") + source);
    grab(*s, QStringLiteral("layer_information.png"));
    dialog->closeDialog();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Removing another layer keeps the selection; removing the selected one moves it to the last.
    const std::uint64_t selected = s->layers()[0].serial();
    // Selects feature 3 of layer 0. Removing a different layer must keep both that layer and that
    // feature selected.
    s->handleMapHits({FeatureHit{0, selected, 3, s->layers()[0].features[3]}});
    s->runLayerContextAction(QStringLiteral("remove"), 1);
    EXPECT_EQ(s->selectedLayer()->serial(), selected);
    EXPECT_TRUE(s->selectedFeature());
    // Removing the selected layer moves the selection to the last remaining layer and clears the
    // selected feature.
    s->runLayerContextAction(QStringLiteral("remove"), 0);
    EXPECT_EQ(names(*s), QStringList{QStringLiteral("Columbus")});
    EXPECT_EQ(s->selectedLayer()->name, QStringLiteral("Columbus"));
    EXPECT_FALSE(s->selectedFeature());
    s->runLayerContextAction(QStringLiteral("remove"), 0);
    EXPECT_EQ(s->selectedLayer(), nullptr);
    // An open into the emptied window sets the package name again.
    s->loadKvxPath(package(QStringLiteral("Second.kvx"), {{COLUMBUS, "c"}}));
    settle(*s);
    EXPECT_EQ(s->packageName(), QStringLiteral("Second"));
}

TEST_F(DataViewerScreenTest, MapHitsSelectTheFeatureAndAnEmptyTapClearsIt)
{
    const QString source = package(QStringLiteral("Field.kvx"), {{NC, "Counties"}, {BALTIM, "Houses"}});
    auto s = screen();
    s->loadKvxPath(source);
    settle(*s);
    const QString before = s->statusText();
    // An empty hit list with nothing selected leaves the status line as it was.
    s->handleMapHits({});
    EXPECT_EQ(s->statusText(), before); // nothing was selected
    const MapLayerSource& houses = s->layers()[1];
    s->handleMapHits({FeatureHit{1, houses.serial(), 150, houses.features[150]}});
    EXPECT_EQ(s->selectedLayer()->serial(), houses.serial());
    EXPECT_EQ(s->selectedFeature(), houses.features[150]);
    // Selecting feature index 150 moves the attribute table to page 1.
    EXPECT_EQ(s->attributePage(), 1);
    EXPECT_EQ(s->statusText(), QStringLiteral("Houses: feature %1 selected").arg(houses.features[150]->id()));
    // An empty tap after a selection clears it and reports that no feature is selected.
    s->handleMapHits({});
    EXPECT_FALSE(s->selectedFeature());
    EXPECT_EQ(s->statusText(), QStringLiteral("No feature selected"));
}

TEST_F(DataViewerScreenTest, ResizeHandlesFollowTheDragWithinTheirClamps)
{
    auto s = screen();
    QCoreApplication::processEvents();
    const int body = s->width(); // the body row is as wide as the screen
    // The maximum panel width is 42% of the body row, capped at 520. The screen starts with a
    // 280-wide layer panel.
    EXPECT_DOUBLE_EQ(s->maxPanelWidth(), std::min(body * 0.42, 520.0));
    EXPECT_EQ(s->layerPanel()->width(), 280);

    // The vertical handle, dragged with the mouse past both ends.
    QWidget* handle = s->verticalHandle();
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    EXPECT_TRUE(s->isPanelResizing());
    // The move event is built by hand so that it carries the held left button. Dragging 900 pixels
    // right overshoots, and the width is clamped to the maximum.
    QMouseEvent far(QEvent::MouseMove, QPointF(grip) + QPointF(900, 0),
                    handle->mapToGlobal(QPointF(grip) + QPointF(900, 0)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(handle, &far);
    EXPECT_DOUBLE_EQ(s->liveLayersPanelWidth(), s->maxPanelWidth());
    EXPECT_EQ(s->layerPanel()->width(), static_cast<int>(s->maxPanelWidth()));
    // During a drag only the live width changes. The committed width updates when the drag ends.
    EXPECT_DOUBLE_EQ(s->layersPanelWidth(), 280); // committed only at the end
    grab(*s, QStringLiteral("resize_panel_max.png"));
    s->updateLayerPanelResize(-2000);
    // Dragging far left clamps the live width to its 190 minimum, which endLayerPanelResize then
    // commits.
    EXPECT_DOUBLE_EQ(s->liveLayersPanelWidth(), 190);
    s->endLayerPanelResize();
    EXPECT_FALSE(s->isPanelResizing());
    EXPECT_DOUBLE_EQ(s->layersPanelWidth(), 190);

    // The horizontal handle: dragging up makes the table higher, up to all but 140 of the body.
    const double bodyHeight = s->height() - DataViewerTopBar::kHeight - DataViewerFooter::kStatusHeight;
    s->beginPanelResize();
    s->updateAttributeTableResize(-5000);
    EXPECT_DOUBLE_EQ(s->liveAttributeTableHeight(), bodyHeight - 140);
    s->updateAttributeTableResize(5000);
    EXPECT_DOUBLE_EQ(s->liveAttributeTableHeight(), 110);
    s->endPanelResize();
    EXPECT_DOUBLE_EQ(s->attributeTableHeight(), 110);
    EXPECT_EQ(s->attributeTable()->height(), 110);

    // A narrow, low window pins both.
    s->resize(440, 320);
    QCoreApplication::processEvents();
    // At 440 by 320, both panels sit at their minimums and the top bar switches to its compact
    // form.
    EXPECT_EQ(s->layerPanel()->width(), 190);
    EXPECT_EQ(s->attributeTable()->height(), 110);
    EXPECT_TRUE(s->topBar()->isCompact());

    // Hiding and showing the table through its map button.
    EXPECT_EQ(s->attributesButton()->label(), QStringLiteral("Hide Attributes"));
    s->attributesButton()->click();
    EXPECT_FALSE(s->attributeTable()->isVisible());
    EXPECT_EQ(s->attributesButton()->label(), QStringLiteral("Show Attributes"));
    EXPECT_EQ(s->zoomToExtentButton()->label(), QStringLiteral("Zoom to Extent"));
    const QWidget* area = s->mapArea();
    // The attributes button stays anchored 13 pixels in from the map area's bottom-right corner,
    // even after the table is hidden.
    EXPECT_EQ(s->attributesButton()->geometry().bottomRight(), QPoint(area->width() - 13, area->height() - 13));
    grab(*s, QStringLiteral("narrow_compact.png"));
}
