// The layer properties dialog on layers read from real packages: every control writes its
// value live (the map drawn with it changes), its range and step, the label settings,
// Reset, and Cancel, Apply and OK with the snapshot; pictures in both themes. Opened from the
// Data Viewer's layer menu in a window of either theme: the dimmed label controls and their
// fade, a long layer name, the colour lists' swatches and the tabs.
#include "screens/data_viewer/panels/layer_properties_dialog.h"

#include "controllers/native_map_texture_state.h"
#include "screens/data_viewer/map/data_map_painter.h"
#include "screens/data_viewer/map/painter_map_canvas.h"
#include "screens/data_viewer/map_color.h"
#include "screens/data_viewer/panels/panels_test_support.h"
#include "screens/data_viewer/viewer_window_support.h"
#include "screens/designer/designer_test_support.h"
#include "widgets/check_box_row.h"
#include "widgets/elided_label.h"
#include "widgets/snack_bar.h"
#include "widgets/switch_row.h"
#include "widgets/value_drop_down.h"

#include <QAbstractItemView>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace formloom;
using namespace formloom::test;

namespace {

// A screen holding one layer of a fixture set, opening the dialog on it as the Data Viewer
// does and drawing the layer as the map view would.
struct Screen {
    // Builds the themed root first and only then the pane inside it, so every later widget of the
    // case picks up that root's theme; the fixture must hold exactly one layer, since the rest of
    // the struct only ever reads layers[0].
    explicit Screen(const char* fixture, Brightness brightness = Brightness::dark) : root(themedRoot(brightness))
    {
        layers = fixtureLayers(QString::fromUtf8(fixture));
        EXPECT_EQ(layers.size(), 1u);
        // The fixed name "Survey" makes dialog titles and captions the same whatever file the
        // fixture came from.
        layers[0].name = QStringLiteral("Survey");
        pane = new QWidget();
        showIn(*root, pane, QSize(900, 760));
        // The snack host sits on the pane, so messages such as the one Apply shows appear in the
        // same window as the dialog.
        snacks = new SnackBarHost(pane);
        // Copies the feature list once at the start; useEach later compares the layer's list to
        // this one with isSameList, which catches a control that replaced the features instead of
        // only writing style.
        features = layers[0].features;
    }

    LayerPropertiesDialog* open()
    {
        // Stores the serial, not a pointer, so the lookup below finds the layer again each time
        // the dialog asks for it.
        const std::uint64_t serial = layers[0].serial();
        // The first callback counts each live style write and the second records how the dialog
        // ended, true for OK and false for Cancel; tests read styleRevision and finished to tell
        // which controls wrote at once and how the dialog closed.
        dialog = LayerPropertiesDialog::open(
            pane,
            [this, serial]() -> MapLayerSource* {
                for (MapLayerSource& layer : layers)
                    if (layer.serial() == serial)
                        return &layer;
                // Returns nullptr once no layer carries the serial, which is what the dialog gets
                // if its layer has been removed.
                return nullptr;
            },
            {[this] { ++styleRevision; }, [this](bool ok) { finished.push_back(ok); }}, snacks);
        // Lets the dialog finish showing before the caller reads its controls or clicks on it.
        QApplication::processEvents();
        return dialog;
    }

    MapLayerSource& layer() { return layers[0]; }

    // The layer drawn at 300 by 200 over white.
    QImage map()
    {
        // Fresh caches on every call, so a picture can never reuse a frame drawn before the last
        // style change; two calls differ only if the layer's look did.
        ViewportFrameCache frames;
        LayerViewCaches caches;
        PreparedGeometryCache prepared;
        DataMapPainter::Inputs in;
        in.layers = layers;
        // The extent is the layer's own, so the whole layer fills the 300 by 200 picture and a
        // style change shows up somewhere in it.
        in.extent = std::make_shared<const std::vector<double>>(layers[0].extent);
        QImage picture(300, 200, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        PainterMapCanvas canvas(painter);
        // Draws exactly as the map view's painter does, but onto a plain QImage, so pictures can
        // be compared pixel for pixel.
        DataMapPainter(in, DataMapPainter::Context{frames, caches, prepared}).paint(canvas, QSizeF(300, 200));
        return picture;
    }

    // Owns the window; pane, snacks and the dialog are widgets under it and are not deleted by
    // this struct.
    std::unique_ptr<LumecartaOneFormloomApp> root;
    QWidget* pane;
    SnackBarHost* snacks;
    std::vector<MapLayerSource> layers;
    MapFeatureList features;
    // Null until open() runs; a Screen opens at most one dialog in these tests.
    LayerPropertiesDialog* dialog = nullptr;
    // Counts calls of the dialog's style callback; tests compare it before and after one action to
    // see whether that action wrote live.
    int styleRevision = 0;
    // One entry per close of the dialog, in order; empty while it is still open.
    std::vector<bool> finished;
};

// One user step of a slider to the right.
void stepRight(QSlider* slider)
{
    // Focus first, as a user would have it, so the arrow key reaches the slider as a normal
    // keypress and moves it by one single step.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
}

// A control of the symbology tab, what using it does and what it then must have written.
struct Control {
    // The name shown in traces and used for the picture's file name, not necessarily a title in
    // the dialog.
    const char* title;
    std::function<void(LayerPropertiesDialog&)> use;
    std::function<void(const MapLayerSource&)> check;
};

void pick(LayerPropertiesDialog& d, const char* title, const char* text)
{
    // Fails the calling test with the title if the dialog has no drop-down of that title, or with
    // title and text if the list has no entry with that text.
    ValueDropDown* dropDown = d.dropDown(QString::fromUtf8(title));
    ASSERT_NE(dropDown, nullptr) << title;
    ASSERT_TRUE(dropDown->pickText(QString::fromUtf8(text))) << title << " " << text;
}

void slide(LayerPropertiesDialog& d, const char* title)
{
    QSlider* slider = d.slider(QString::fromUtf8(title));
    ASSERT_NE(slider, nullptr) << title;
    stepRight(slider);
}

// Uses each control in turn and checks that it wrote its value at once, bumped the style
// revision and changed the drawn map, copying no feature; saves a picture of each step.
void useEach(Screen& s, const char* kind, const std::vector<Control>& controls)
{
    // Each run opens a new dialog on the Screen's layer; a Screen is used for one useEach only.
    LayerPropertiesDialog* d = s.open();
    ASSERT_NE(d, nullptr);
    // The picture before any control is used; after each step it moves on, so every control must
    // change the map relative to the step before it, not only relative to the start.
    QImage before = s.map();
    for (const Control& c : controls) {
        SCOPED_TRACE(c.title);
        // Exactly one style callback per control: a control that wrote twice or waited for Apply
        // fails here.
        const int revision = s.styleRevision;
        c.use(*d);
        EXPECT_EQ(s.styleRevision, revision + 1);
        c.check(s.layer());
        const QImage after = s.map();
        EXPECT_NE(after, before);
        before = after;
        // The features stay the very list they were at the start, so a style change must not copy
        // or rebuild them.
        EXPECT_TRUE(s.layer().features.isSameList(s.features));
        // Turns a title into a file name, for example "Point size" into "point-size", saved as
        // "live-point-point-size".
        QString name = QString::fromUtf8(c.title).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
        saveGrab(after, QStringLiteral("live-%1-%2").arg(QString::fromUtf8(kind), name));
    }
    // One picture of the whole dark window after the last control, with the dialog still open.
    saveGrab(s.root->grab().toImage(), QStringLiteral("properties-%1-dark").arg(QString::fromUtf8(kind)));
}

} // namespace

TEST(LayerPropertiesDialog, PointControlsWriteLive)
{
    Screen s("points_pyshp.shp");
    // Each entry below runs in order on one dialog, so each later check sees the values the
    // earlier entries left.
    useEach(s, "point",
            {
                {"Point colour", [](auto& d) { pick(d, "Point colour", "Red"); },
                 [](const MapLayerSource& l) {
                     EXPECT_EQ(l.style.fillColor, QStringLiteral("#DC2626"));
                     EXPECT_EQ(l.style.strokeColor, QStringLiteral("#DC2626"));
                     EXPECT_EQ(l.style.outlineWidth, 0);
                     EXPECT_EQ(l.style.pointShape, QStringLiteral("circle"));
                 }},
                {"Point size", [](auto& d) { slide(d, "Point size"); },
                 [](const MapLayerSource& l) { EXPECT_EQ(l.style.pointSize, 9); }},
                {"Opacity",
                 [](auto& d) {
                     // Left rather than right: the test expects opacity to start at the slider's
                     // top, so one step down writes 0.9.
                     d.slider(QStringLiteral("Opacity"))->setFocus();
                     QTest::keyClick(d.slider(QStringLiteral("Opacity")), Qt::Key_Left);
                 },
                 [](const MapLayerSource& l) { EXPECT_DOUBLE_EQ(l.style.opacity, 0.9); }},
            });
    // The caption shows the written size with one decimal, 9 giving "9.0 px", and opacity as a
    // percentage, 0.9 giving "90%".
    EXPECT_EQ(s.dialog->caption(QStringLiteral("Point size"))->text(), QStringLiteral("Point size: 9.0 px"));
    EXPECT_EQ(s.dialog->caption(QStringLiteral("Opacity"))->text(), QStringLiteral("Opacity: 90%"));
    // A point layer has no line style control, so the lookup by that title finds nothing.
    EXPECT_EQ(s.dialog->slider(QStringLiteral("Point size"))->maximum(), 33);
    EXPECT_EQ(s.dialog->dropDown(QStringLiteral("Line style")), nullptr);
}

TEST(LayerPropertiesDialog, PolygonControlsWriteLive)
{
    Screen s("polygons_pyshp.shp");
    useEach(s, "polygon",
            {
                {"Fill none", [](auto& d) { pick(d, "Fill colour", "None"); },
                 [](const MapLayerSource& l) {
                     // Choosing "None" writes a fill opacity of 0 but keeps the stored fill
                     // colour, so a later colour choice has a colour to come back from.
                     EXPECT_EQ(l.style.fillOpacity, 0);
                     EXPECT_EQ(l.style.fillColor, QStringLiteral("#93C5FD"));
                 }},
                {"Fill red", [](auto& d) { pick(d, "Fill colour", "Red"); },
                 [](const MapLayerSource& l) {
                     EXPECT_EQ(l.style.fillColor, QStringLiteral("#DC2626"));
                     // Picking a colour after "None" brings the fill opacity back to 0.65, which
                     // the next steps build on.
                     EXPECT_DOUBLE_EQ(l.style.fillOpacity, 0.65);
                 }},
                {"Outline colour", [](auto& d) { pick(d, "Outline colour", "Black"); },
                 [](const MapLayerSource& l) { EXPECT_EQ(l.style.strokeColor, QStringLiteral("#111827")); }},
                {"Outline width", [](auto& d) { slide(d, "Outline width"); },
                 [](const MapLayerSource& l) { EXPECT_DOUBLE_EQ(l.style.strokeWidth, 2.5); }},
                {"Fill opacity", [](auto& d) { slide(d, "Fill opacity"); },
                 [](const MapLayerSource& l) { EXPECT_DOUBLE_EQ(l.style.fillOpacity, 0.7); }},
                {"Outline style", [](auto& d) { pick(d, "Outline style", "Dashed"); },
                 [](const MapLayerSource& l) {
                     EXPECT_EQ(l.style.lineStyle, QStringLiteral("dashed"));
                     EXPECT_TRUE(l.style.dashed);
                 }},
                {"Opacity",
                 [](auto& d) {
                     d.slider(QStringLiteral("Opacity"))->setFocus();
                     QTest::keyClick(d.slider(QStringLiteral("Opacity")), Qt::Key_Left);
                 },
                 [](const MapLayerSource& l) { EXPECT_DOUBLE_EQ(l.style.opacity, 0.9); }},
            });
    // The list now shows the colour last picked, not "None".
    EXPECT_EQ(s.dialog->dropDown(QStringLiteral("Fill colour"))->shownText(), QStringLiteral("Red"));
    EXPECT_EQ(s.dialog->caption(QStringLiteral("Fill opacity"))->text(), QStringLiteral("Fill opacity: 70%"));
    EXPECT_EQ(s.dialog->caption(QStringLiteral("Outline width"))->text(), QStringLiteral("Outline width: 2.5 px"));
    // Maxima of the three sliders: 23 steps for outline width, 20 for fill opacity and 9 for
    // overall opacity; the test expects one step right from 0.65 to give 0.7 fill opacity.
    EXPECT_EQ(s.dialog->slider(QStringLiteral("Outline width"))->maximum(), 23);
    EXPECT_EQ(s.dialog->slider(QStringLiteral("Fill opacity"))->maximum(), 20);
    EXPECT_EQ(s.dialog->slider(QStringLiteral("Opacity"))->maximum(), 9);
}

TEST(LayerPropertiesDialog, LineControlsWriteLiveAndOnlyDrawnValuesReloadTheTexture)
{
    Screen s("lines_pyshp.shp");
    // The signature the native map texture code uses to decide whether a layer must be reloaded;
    // the checks below compare it before and after each control.
    const auto signature = [&] { return NativeMapTextureState::layerSignature(s.layers); };
    std::uint64_t last = signature();
    useEach(s, "line",
            {
                {"Line colour", [](auto& d) { pick(d, "Line colour", "Orange"); },
                 [&](const MapLayerSource& l) {
                     EXPECT_EQ(l.style.strokeColor, QStringLiteral("#EA580C"));
                     // A colour change must alter the signature, so the native map reloads the
                     // layer.
                     EXPECT_NE(signature(), last);
                     last = signature();
                 }},
                {"Line width", [](auto& d) { slide(d, "Line width"); },
                 [&](const MapLayerSource& l) {
                     EXPECT_DOUBLE_EQ(l.style.strokeWidth, 2.5);
                     EXPECT_NE(signature(), last);
                     last = signature();
                 }},
                {"Line style", [](auto& d) { pick(d, "Line style", "Dash-dot"); },
                 [&](const MapLayerSource& l) {
                     // The stored name of "Dash-dot" is "dashDot", and any dashed style also sets
                     // the dashed flag.
                     EXPECT_EQ(l.style.lineStyle, QStringLiteral("dashDot"));
                     EXPECT_TRUE(l.style.dashed);
                     // The native renderer draws no dashes: its layers are not reloaded.
                     EXPECT_EQ(signature(), last);
                 }},
            });
}

TEST(LayerPropertiesDialog, StoredValuesOutsideTheControlsShowClampedOrUnmatched)
{
    Screen s("points_pyshp.shp");
    // Both values lie outside what the controls offer: a size above the slider's range and a
    // colour in none of the lists.
    s.layer().style.pointSize = 50;
    s.layer().style.fillColor = QStringLiteral("#123456");
    LayerPropertiesDialog* d = s.open();
    // The slider stops at its maximum of 33 while the caption still shows the stored 50 px, so the
    // dialog shows the real value without writing a clamped one.
    EXPECT_EQ(d->slider(QStringLiteral("Point size"))->value(), 33);
    EXPECT_EQ(d->caption(QStringLiteral("Point size"))->text(), QStringLiteral("Point size: 50.0 px"));
    // A colour in no list shows as "Blue", yet the stored colour below stays unchanged.
    EXPECT_EQ(d->dropDown(QStringLiteral("Point colour"))->shownText(), QStringLiteral("Blue"));
    EXPECT_EQ(s.layer().style.pointSize, 50);
    EXPECT_EQ(s.layer().style.fillColor, QStringLiteral("#123456"));
    // Opening wrote nothing: a value that matches no control must not be replaced until the user
    // touches that control.
    EXPECT_EQ(s.styleRevision, 0);
    d->clickButton(QStringLiteral("Cancel"));

    Screen line("lines_pyshp.shp");
    line.layer().style.lineStyle = QStringLiteral("wavy");
    // A line style the list does not know leaves the drop-down with no value at all instead of a
    // guessed one.
    EXPECT_EQ(line.open()->dropDown(QStringLiteral("Line style"))->value(), std::nullopt);
}

TEST(LayerPropertiesDialog, LabelSettingsAreInertWhileOffAndLiveWhileOn)
{
    Screen s("points_pyshp.shp");
    LayerPropertiesDialog* d = s.open();
    // Tab 1 is the label settings; clicking its centre goes through the tab bar as a user would.
    clickOn(d->tabs(), d->tabs()->tabRect(1).center());
    EXPECT_EQ(d->tabs()->currentIndex(), 1);
    QApplication::processEvents();
    saveGrab(s.root->grab().toImage(), QStringLiteral("properties-labels-off-dark"));
    // With labels off the whole block and its sliders are disabled, though the label field already
    // shows the layer's first field.
    EXPECT_FALSE(d->labelBlock()->isEnabled());
    EXPECT_FALSE(d->slider(QStringLiteral("Font size"))->isEnabled());
    EXPECT_EQ(d->dropDown(QStringLiteral("Label field"))->shownText(), s.layer().fields.front());

    // The switch is the one label setting that writes at once: one revision and enabled on the
    // layer.
    clickOn(d->labelsSwitch());
    EXPECT_TRUE(s.layer().labels.enabled);
    EXPECT_EQ(s.styleRevision, 1);
    EXPECT_TRUE(d->labelBlock()->isEnabled());
    EXPECT_TRUE(d->slider(QStringLiteral("Font size"))->isEnabled());

    // The label field waits for Apply or OK.
    pick(*d, "Label field", "COUNT");
    // The dialog holds the chosen field, while the layer keeps none and no revision is counted.
    EXPECT_EQ(d->labelField(), QStringLiteral("COUNT"));
    EXPECT_EQ(s.layer().labels.field, std::nullopt);
    EXPECT_EQ(s.styleRevision, 1);

    slide(*d, "Font size");
    // One step right writes 13 px, and the caption shows it as a whole number of pixels.
    EXPECT_EQ(s.layer().labels.fontSize, 13);
    EXPECT_EQ(d->caption(QStringLiteral("Font size"))->text(), QStringLiteral("Font size: 13 px"));
    pick(*d, "Font colour", "Purple");
    EXPECT_EQ(s.layer().labels.textColor, QStringLiteral("#7C3AED"));
    pick(*d, "Halo colour", "Yellow");
    EXPECT_EQ(s.layer().labels.haloColor, QStringLiteral("#EAB308"));
    slide(*d, "Halo width");
    EXPECT_EQ(s.layer().labels.haloWidth, 2.5);
    EXPECT_EQ(d->caption(QStringLiteral("Halo width"))->text(), QStringLiteral("Halo width: 2.5 px"));
    slide(*d, "Minimum zoom");
    EXPECT_EQ(s.layer().labels.minimumZoom, 0.5);
    EXPECT_EQ(d->caption(QStringLiteral("Minimum zoom"))->text(), QStringLiteral("Minimum zoom: 0.5"));
    // Maxima of the label sliders: 40 for minimum zoom, 20 for font size and 10 for halo width.
    EXPECT_EQ(d->slider(QStringLiteral("Minimum zoom"))->maximum(), 40);
    EXPECT_EQ(d->slider(QStringLiteral("Font size"))->maximum(), 20);
    EXPECT_EQ(d->slider(QStringLiteral("Halo width"))->maximum(), 10);
    saveGrab(s.root->grab().toImage(), QStringLiteral("properties-labels-on-dark"));

    clickOn(d->haloBox());
    EXPECT_FALSE(s.layer().labels.haloEnabled);
    EXPECT_EQ(d->caption(QStringLiteral("Halo width"))->text(), QStringLiteral("Halo width: Off"));
    EXPECT_FALSE(d->slider(QStringLiteral("Halo width"))->isEnabled());
    EXPECT_FALSE(d->dropDown(QStringLiteral("Halo colour"))->isEnabled());
    // Seven live writes so far: the switch, font size, font colour, halo colour, halo width,
    // minimum zoom and the halo box; the label field is not among them.
    EXPECT_EQ(s.styleRevision, 7);
    // maximumZoom and pointOffsetPixels have no control.
    EXPECT_EQ(d->slider(QStringLiteral("Maximum zoom")), nullptr);

    // OK writes the held label field and keeps every live value, then reports true once.
    d->clickButton(QStringLiteral("OK"));
    EXPECT_EQ(s.finished, std::vector<bool>{true});
    EXPECT_EQ(s.layer().labels.field, QStringLiteral("COUNT"));
    EXPECT_EQ(s.layer().labels.textColor, QStringLiteral("#7C3AED"));
}

TEST(LayerPropertiesDialog, ResetGivesTheNewLayerLookInPointForm)
{
    Screen s("points_pyshp.shp");
    s.layer().labels.enabled = true;
    s.layer().labels.field = QStringLiteral("NAME");
    LayerPropertiesDialog* d = s.open();
    pick(*d, "Point colour", "Green");
    slide(*d, "Point size");
    const int revision = s.styleRevision;
    d->clickButton(QStringLiteral("Reset"));
    // Reset is one write, whatever it changes.
    EXPECT_EQ(s.styleRevision, revision + 1);
    EXPECT_EQ(s.layer().style.fillColor, QStringLiteral("#93C5FD"));
    EXPECT_EQ(s.layer().style.strokeColor, QStringLiteral("#93C5FD"));
    EXPECT_EQ(s.layer().style.outlineWidth, 0);
    EXPECT_EQ(s.layer().style.pointSize, 8);
    EXPECT_FALSE(s.layer().labels.enabled);
    // Reset also turns labels off and clears the field, both on the layer and in the dialog.
    EXPECT_EQ(s.layer().labels.field, std::nullopt);
    EXPECT_EQ(d->labelField(), std::nullopt);
    EXPECT_EQ(d->caption(QStringLiteral("Point size"))->text(), QStringLiteral("Point size: 8.0 px"));
    // 8 px shows as slider position 5, the same size whose caption reads "8.0 px".
    EXPECT_EQ(d->slider(QStringLiteral("Point size"))->value(), 5);
    // Reset leaves the dialog open: nothing is reported as finished.
    EXPECT_TRUE(s.finished.empty());
}

TEST(LayerPropertiesDialog, CancelRestoresEverythingEvenAfterApply)
{
    Screen s("polygons_pyshp.shp");
    // A full copy of the layer before anything changes, for comparing after Cancel.
    const MapLayerSource before = s.layer();
    // The field is set before opening, so the dialog's snapshot holds the last field while the
    // edits below choose the first.
    s.layer().labels.field = before.fields.back();
    LayerPropertiesDialog* d = s.open();
    EXPECT_EQ(d->labelField(), before.fields.back());
    pick(*d, "Fill colour", "None");
    pick(*d, "Outline style", "Dotted");
    pick(*d, "Label field", before.fields.front().toUtf8().constData());
    // Apply writes the held label field at once and shows a snack message, but leaves the dialog
    // open.
    d->clickButton(QStringLiteral("Apply"));
    EXPECT_EQ(s.layer().labels.field, before.fields.front());
    EXPECT_EQ(s.snacks->currentMessage(), QStringLiteral("Layer properties applied."));
    EXPECT_TRUE(s.finished.empty());
    const int revision = s.styleRevision;
    // Cancel after Apply goes back to the values from when the dialog opened, not to those of the
    // Apply.
    d->clickButton(QStringLiteral("Cancel"));
    EXPECT_EQ(s.finished, std::vector<bool>{false});
    // Cancel restores the layer without a style callback of its own.
    EXPECT_EQ(s.styleRevision, revision);
    EXPECT_EQ(s.layer().labels.field, before.fields.back());
    EXPECT_EQ(s.layer().style.fillOpacity, before.style.fillOpacity);
    // Dotted was picked; after Cancel the style is solid again with the dashed flag off.
    EXPECT_EQ(s.layer().style.lineStyle, QStringLiteral("solid"));
    EXPECT_FALSE(s.layer().style.dashed);
}

TEST(LayerPropertiesDialog, NeitherEscapeNorAClickOutsideClosesIt)
{
    Screen s("lines_pyshp.shp");
    LayerPropertiesDialog* d = s.open();
    // Escape on the dialog and a click on the pane's corner outside it both go unanswered: only a
    // button ends it.
    QTest::keyClick(d, Qt::Key_Escape);
    clickOn(s.pane, QPoint(5, 5));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(s.finished.empty());
    d->clickButton(QStringLiteral("Cancel"));
    EXPECT_EQ(s.finished, std::vector<bool>{false});
}

TEST(LayerPropertiesDialog, OkStoresTheFirstFieldWhenTheLayerHadNone)
{
    Screen s("lines_pyshp.shp");
    // The layer needs at least one field, or there is no first field for OK to store.
    ASSERT_FALSE(s.layer().fields.isEmpty());
    s.open()->clickButton(QStringLiteral("OK"));
    // With no field held, OK stores the first field but leaves labels off.
    EXPECT_EQ(s.layer().labels.field, s.layer().fields.front());
    EXPECT_FALSE(s.layer().labels.enabled);
    EXPECT_EQ(s.finished, std::vector<bool>{true});
}

TEST(LayerPropertiesDialog, PicturesInTheLightTheme)
{
    for (const char* fixture : {"points_pyshp.shp", "polygons_pyshp.shp", "lines_pyshp.shp"}) {
        Screen s(fixture, Brightness::light);
        LayerPropertiesDialog* d = s.open();
        // The file name takes the part before the first underscore, so "polygons_pyshp.shp" gives
        // "properties-polygons-light".
        saveGrab(s.root->grab().toImage(),
                 QStringLiteral("properties-%1-light").arg(QString::fromUtf8(fixture).section(QLatin1Char('_'), 0, 0)));
        // The labels tab is opened and labels switched on only for the second picture; Cancel
        // below puts the layer back.
        clickOn(d->tabs(), d->tabs()->tabRect(1).center());
        clickOn(d->labelsSwitch());
        QApplication::processEvents();
        saveGrab(s.root->grab().toImage(), QStringLiteral("properties-labels-%1-light")
                                               .arg(QString::fromUtf8(fixture).section(QLatin1Char('_'), 0, 0)));
        d->clickButton(QStringLiteral("Cancel"));
    }
}

// The dialog opened from the layer menu of a Data Viewer shown in a window of either theme.
namespace {

// Sixty characters, long enough that both the dialog's title and the layer's heading have to be
// cut.
const QString kLongName = QStringLiteral("Riverbank Wetland Survey Plots of the Northern Upland Basins");

// Saves a picture for people to look at under the tests' output folder, in "properties".
void saveProperties(const QImage& image, const QString& name)
{
    // FORMLOOM_TEST_OUTPUT is fixed at build time; mkpath creates the folder if missing and does
    // nothing if it exists.
    const QString folder = QStringLiteral(FORMLOOM_TEST_OUTPUT "/properties");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QString themeName(Brightness brightness)
{
    return brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// How far `color` lies from `background`, channel by channel added up.
int distance(QColor color, QColor background)
{
    // Sum of the absolute channel differences, from 0 for equal colours to 765, white against
    // black; alpha is ignored.
    return std::abs(color.red() - background.red()) + std::abs(color.green() - background.green()) +
           std::abs(color.blue() - background.blue());
}

// The largest distance from `background` of any pixel of `area` in `image`.
int strongestInk(const QImage& image, QRect area, QColor background)
{
    // The loops include area.bottom() and area.right(), as QRect's edges are inclusive.
    int strongest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, distance(image.pixelColor(x, y), background));
    return strongest;
}

// How many pixels of `area` in `image` have `color` (within a small rounding).
int pixelsOf(const QImage& image, QRect area, QColor color)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += distance(image.pixelColor(x, y), color) <= 9 ? 1 : 0;
    return count;
}

// The visible label of the dialog whose text is `text`.
QLabel* labelWithText(const QWidget* dialog, const QString& text)
{
    // Returns the first visible match only; hidden labels with the same text are skipped.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == text && label->isVisible())
            return label;
    return nullptr;
}

class LayerPropertiesWindowTest : public test::ViewerWindowTest {
protected:
    // Also runs after a case that already closed its last window.
    void TearDown() override { closeWindow(); }

    // Closes the viewer and its window, so that a case can open the next one.
    void closeWindow()
    {
        // Closes the base test's viewer first and then the root it was shown in.
        ViewerWindowTest::TearDown();
        // Dropping the root lets the next openProperties put a new one of the other theme in its
        // place.
        root.reset();
    }

    // Shows a Data Viewer in a window of `brightness`'s theme, opens a package of the set
    // `shapefile` whose layer is called `name` through the rail and chooses "Layer
    // Properties" in the layer's menu.
    LayerPropertiesDialog* openProperties(Brightness brightness, const char* shapefile,
                                          const QString& name = QStringLiteral("Survey"))
    {
        // Builds a one-layer package whose only layer is named after `name`, from the given
        // shapefile.
        const QString path = package(name + QStringLiteral(".kvx"), {{realSet(shapefile), name}});
        root = themedRoot(brightness);
        // A new viewer per call, since closeWindow dropped the previous one.
        viewer = std::make_unique<DataViewerScreen>(QString(), desktop);
        showIn(*root, viewer.get(), QSize(1280, 820));
        addThroughRail({path});
        EXPECT_EQ(viewer->layers().size(), 1u);
        // Opens the layer's menu at row 0 and chooses the entry; the dialog is then found as the
        // viewer's child.
        chooseLayerAction(0, QStringLiteral("Layer Properties"));
        auto* dialog = viewer->findChild<LayerPropertiesDialog*>();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // Clicks the tab `index` of the dialog through the window.
    void showTab(LayerPropertiesDialog* d, int index)
    {
        clickOn(d->tabs(), d->tabs()->tabRect(index).center());
        ASSERT_EQ(d->tabs()->currentIndex(), index);
    }

    // Lets the label block's fade reach its end, as the event loop would after its 120 ms.
    static void endFade(LayerPropertiesDialog* d)
    {
        // Skipped if no fade has been made yet; setting the time to the duration puts the
        // animation at its end value.
        if (QVariantAnimation* fade = d->labelFade())
            fade->setCurrentTime(fade->duration());
        // Lets the event loop deliver whatever the finished fade triggers before the picture is
        // taken.
        settleEvents();
    }

    QImage window() { return root->grab().toImage(); }

    std::unique_ptr<LumecartaOneFormloomApp> root;
};

} // namespace

TEST_F(LayerPropertiesWindowTest, HaloColourDimsInsideTheDimmedLabelBlockInBothThemes)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(themeName(brightness).toStdString());
        LayerPropertiesDialog* d = openProperties(brightness, kSpData "baltim.shp");
        ASSERT_NE(d, nullptr);
        showTab(d, 1);
        const QPalette palette = AppTheme::of(d).palette();
        const QColor background = AppTheme::of(d).dialogBackground;
        // The halo colour is inert in every state below, so it is drawn in the theme's
        // disabled colours: this is how far those lie from the background undimmed.
        const auto undimmed = [&](QPalette::ColorRole role) {
            // Disabled colours can be partly transparent, so each is blended over the dialog's
            // background by its alpha to find what a fully shown text would look like.
            const QColor color = palette.color(QPalette::Disabled, role);
            const double alpha = color.alphaF();
            // For example an alpha of 0.5 puts each channel halfway between background and colour.
            const QColor over(int(background.red() + (color.red() - background.red()) * alpha),
                              int(background.green() + (color.green() - background.green()) * alpha),
                              int(background.blue() + (color.blue() - background.blue()) * alpha));
            return double(distance(over, background));
        };
        // Two baselines, because the caption is drawn in the disabled window-text colour and the
        // drop-down's text in the disabled text colour.
        const double fullInk = undimmed(QPalette::WindowText);
        const double fullText = undimmed(QPalette::Text);

        // The ink of the halo colour's caption and of its drop-down's text against what it
        // shows undimmed: its own 45 % and, with labels off, the block's 38 % multiply.
        const auto check = [&](double expected, const char* state) {
            SCOPED_TRACE(state);
            const QImage shot = window();
            QLabel* caption = labelWithText(d, QStringLiteral("Halo colour"));
            ASSERT_NE(caption, nullptr);
            ValueDropDown* dropDown = d->dropDown(QStringLiteral("Halo colour"));
            const QRect captionArea(caption->mapTo(root.get(), QPoint(0, 0)), caption->size());
            const QRect dropDownArea(dropDown->mapTo(root.get(), QPoint(0, 0)), dropDown->size());
            // The strongest pixel of each area over its baseline gives the share of ink still
            // shown, near 1 for an undimmed text.
            const double captionInk = strongestInk(shot, captionArea, background) / fullInk;
            // The drop-down's area loses 2 px on the left and 20 px on the right before it is
            // measured.
            const double dropDownInk = strongestInk(shot, dropDownArea.adjusted(2, 0, -20, 0), background) / fullText;
            // Allows 20 % either way; for labels off with halo on, expected is 0.45 times 0.38,
            // about 0.171, so about 0.137 to 0.205 pass.
            EXPECT_NEAR(captionInk, expected, expected * 0.2);
            EXPECT_NEAR(dropDownInk, expected, expected * 0.2);
            saveProperties(shot, QStringLiteral("halo-%1-%2").arg(QString::fromUtf8(state), themeName(brightness)));
        };
        // Labels start off, so the block's 38 % dims on top of the halo colour's own 45 %.
        check(0.45 * 0.38, "labels-off-halo-on");
        clickOn(d->labelsSwitch());
        endFade(d);
        clickOn(d->haloBox());
        ASSERT_FALSE(viewer->layers()[0].labels.haloEnabled);
        // Labels on and halo off: the block is whole again, so only the halo colour's 45 % is
        // left.
        check(0.45, "labels-on-halo-off");
        clickOn(d->labelsSwitch());
        endFade(d);
        ASSERT_FALSE(viewer->layers()[0].labels.enabled);
        // Both off: the two factors multiply again, in whichever order they were set.
        check(0.38 * 0.45, "labels-off-halo-off");
        ASSERT_TRUE(clickText(viewer.get(), QStringLiteral("Cancel")));
        // Each theme opens a fresh window; TearDown closes the last one again.
        closeWindow();
    }
}

TEST_F(LayerPropertiesWindowTest, ALongLayerNameIsCutAndTheControlsStayOnThePage)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(themeName(brightness).toStdString());
        // Guards that the name really is the long one the checks below are sized for.
        ASSERT_EQ(kLongName.size(), 60);
        LayerPropertiesDialog* d = openProperties(brightness, kSf "nc.shp", kLongName);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->title().startsWith(QStringLiteral("Layer Properties — Riverbank")));
        EXPECT_TRUE(d->title().endsWith(QStringLiteral("…")));
        // The tabs' parent is the dialog's body, whose width must stay fixed at 460 however long
        // the name is.
        QWidget* body = d->tabs()->parentWidget();
        EXPECT_EQ(body->width(), 460);

        const MapLayerSource& layer = viewer->layers()[0];
        // Found by its full, uncut text; the shown text is read below.
        QWidget* heading = findVisible(viewer.get(), layer.name + QStringLiteral(" · ") + layer.geometryType);
        ASSERT_NE(heading, nullptr);
        const auto* cut = dynamic_cast<const ElidedLabel*>(heading);
        // An ElidedLabel knows what it shows after cutting; any other widget falls back to its
        // visible text.
        const QString shown = cut != nullptr ? cut->shownText() : visibleTextOf(heading);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Riverbank")));
        EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();

        const auto insidePage = [](QWidget* control) {
            // Climbs from the control's parent to the widget whose parent is a QScrollArea, which
            // is that area's viewport.
            QWidget* viewport = control->parentWidget();
            while (viewport != nullptr && qobject_cast<QScrollArea*>(viewport->parentWidget()) == nullptr)
                viewport = viewport->parentWidget();
            // A control outside any scroll area counts as not on the page.
            if (viewport == nullptr)
                return false;
            // The control's rect in viewport coordinates must lie wholly inside the viewport, so a
            // control pushed past its right edge fails.
            const QRect at(control->mapTo(viewport, QPoint(0, 0)), control->size());
            return viewport->rect().contains(at);
        };
        for (const char* title : {"Fill colour", "Outline colour", "Outline style"})
            EXPECT_TRUE(insidePage(d->dropDown(QString::fromUtf8(title)))) << title;
        for (const char* title : {"Outline width", "Fill opacity", "Opacity"})
            EXPECT_TRUE(insidePage(d->slider(QString::fromUtf8(title)))) << title;
        saveProperties(window(), QStringLiteral("long-name-symbology-%1").arg(themeName(brightness)));

        showTab(d, 1);
        clickOn(d->labelsSwitch());
        endFade(d);
        clickOn(d->haloBox());
        for (const char* title : {"Label field", "Font colour", "Halo colour"})
            EXPECT_TRUE(insidePage(d->dropDown(QString::fromUtf8(title)))) << title;
        saveProperties(window(), QStringLiteral("long-name-labels-%1").arg(themeName(brightness)));
        ASSERT_TRUE(clickText(viewer.get(), QStringLiteral("Cancel")));
        closeWindow();
    }
}

TEST_F(LayerPropertiesWindowTest, EveryColourListShowsItsSwatches)
{
    struct Case {
        const char* shapefile;
        int tab;
        std::vector<const char*> dropDowns;
    };
    const std::vector<Case> cases{
        {kSpData "baltim.shp", 0, {"Point colour"}},
        {kGoShp "polyline.shp", 0, {"Line colour"}},
        {kSf "nc.shp", 0, {"Fill colour", "Outline colour"}},
        {kSf "nc.shp", 1, {"Font colour", "Halo colour"}},
    };
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(themeName(brightness).toStdString() + " " + c.shapefile);
            LayerPropertiesDialog* d = openProperties(brightness, c.shapefile);
            ASSERT_NE(d, nullptr);
            if (c.tab == 1) {
                showTab(d, 1);
                clickOn(d->labelsSwitch());
                endFade(d);
            }
            for (const char* title : c.dropDowns) {
                SCOPED_TRACE(title);
                ValueDropDown* dropDown = d->dropDown(QString::fromUtf8(title));
                ASSERT_NE(dropDown, nullptr);
                // Both the drop-down's icon size and each entry's icon must be 18 by 18.
                EXPECT_EQ(dropDown->iconSize(), QSize(18, 18));
                for (int i = 0; i < dropDown->count(); ++i) {
                    const QIcon icon = dropDown->itemIcon(i);
                    EXPECT_FALSE(icon.isNull()) << dropDown->itemText(i).toStdString();
                    EXPECT_EQ(icon.actualSize(QSize(18, 18)), QSize(18, 18)) << dropDown->itemText(i).toStdString();
                }

                // The open list shows each palette colour's swatch beside its name.
                clickOn(dropDown);
                ASSERT_TRUE(waitFor([&] { return dropDown->view()->isVisible(); }, 2000));
                settleEvents();
                QAbstractItemView* list = dropDown->view();
                const QImage shot = list->viewport()->grab().toImage();
                // The palette colours are the last entries of each list; if a list held 9 entries
                // and the palette 8, they would start at index 1.
                const int first = dropDown->count() - int(layerPalette().size());
                for (int i = first; i < dropDown->count(); ++i) {
                    const QColor color = parseColor(layerPalette()[std::size_t(i - first)].color);
                    const QRect row = list->visualRect(list->model()->index(i, 0)).intersected(shot.rect());
                    // At least 225 pixels, a 15 by 15 square's worth, of each row must be the
                    // palette colour.
                    EXPECT_GE(pixelsOf(shot, row, color), 15 * 15) << dropDown->itemText(i).toStdString();
                }
                // Pictures are saved for every list in the light theme but only for the fill
                // colour list in the dark one.
                if (brightness == Brightness::light || QString::fromUtf8(title) == QStringLiteral("Fill colour"))
                    saveProperties(list->window()->grab().toImage(),
                                   QStringLiteral("list-%1-%2")
                                       .arg(QString::fromUtf8(title).toLower().replace(QLatin1Char(' '), QLatin1Char('-')),
                                            themeName(brightness)));
                // Escape closes only the open list, not the dialog; the next drop-down of the case
                // is checked in the same dialog.
                keyClick(viewer.get(), Qt::Key_Escape);
                ASSERT_TRUE(waitFor([&] { return !dropDown->view()->isVisible(); }, 2000));
            }
            // Cancel leaves the layer as opened, and each case then gets a fresh window.
            ASSERT_TRUE(clickText(viewer.get(), QStringLiteral("Cancel")));
            closeWindow();
        }
    }
}

TEST_F(LayerPropertiesWindowTest, TheLabelBlockFadesOver120Milliseconds)
{
    LayerPropertiesDialog* d = openProperties(Brightness::light, kSpData "baltim.shp");
    ASSERT_NE(d, nullptr);
    showTab(d, 1);
    QSlider* fontSize = d->slider(QStringLiteral("Font size"));
    const auto opacity = [](QWidget* w) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
        // A widget with no effect, or with a disabled one, counts as fully opaque.
        return effect != nullptr && effect->isEnabled() ? effect->opacity() : 1.0;
    };
    // Labels start off, so the font size slider already sits at 38 % before any fade.
    EXPECT_NEAR(opacity(fontSize), 0.38, 1e-6);

    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        clickOn(d->labelsSwitch());
        ASSERT_EQ(viewer->layers()[0].labels.enabled, on);
        // Enabled or inert at once; only the look takes its time.
        EXPECT_EQ(fontSize->isEnabled(), on);
        QVariantAnimation* fade = d->labelFade();
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->duration(), 120);
        // The fade starts at the click and takes 120 ms.
        EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
        EXPECT_NEAR(fade->endValue().toDouble(), on ? 1.0 : 0.38, 1e-6);
        EXPECT_NEAR(opacity(fontSize), fade->currentValue().toDouble(), 1e-6);
        // Halfway, at 60 ms, the opacity lies clearly between the two ends in either direction.
        fade->setCurrentTime(60);
        EXPECT_GT(opacity(fontSize), 0.40);
        EXPECT_LT(opacity(fontSize), 0.98);
        endFade(d);
        EXPECT_NEAR(opacity(fontSize), on ? 1.0 : 0.38, 1e-6);
    }
}

TEST_F(LayerPropertiesWindowTest, TheSelectedTabStandsOutInBothThemes)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(themeName(brightness).toStdString());
        LayerPropertiesDialog* d = openProperties(brightness, kSf "nc.shp");
        ASSERT_NE(d, nullptr);
        for (const int selected : {0, 1}) {
            showTab(d, selected);
            QTabBar* tabs = d->tabs();
            const QImage shot = tabs->grab().toImage();
            // The bottom rows of each tab, where the selected one is underlined.
            const auto strip = [&](int index) {
                const QRect r = tabs->tabRect(index);
                // The middle half of the tab's bottom three rows; for a tab at 0 to 99 wide with
                // bottom 30 this is QRect(25, 28, 50, 3).
                return QRect(r.left() + r.width() / 4, r.bottom() - 2, r.width() / 2, 3);
            };
            const auto meanColor = [&](QRect area) {
                double red = 0, green = 0, blue = 0;
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x) {
                        // Scales widget coordinates to the grab's pixels, so with a device pixel
                        // ratio of 2 the point (10, 5) reads pixel (20, 10).
                        const QColor c = shot.pixelColor(x * shot.width() / tabs->width(), y * shot.height() / tabs->height());
                        red += c.red();
                        green += c.green();
                        blue += c.blue();
                    }
                // Every pixel of the area was summed, so dividing by its size gives the mean of
                // each channel.
                const double n = area.width() * area.height();
                return QColor(int(red / n), int(green / n), int(blue / n));
            };
            const QColor on = meanColor(strip(selected));
            const QColor off = meanColor(strip(1 - selected));
            // The selected tab's strip must differ from the other's by at least 150 in total over
            // the three channels.
            EXPECT_GE(distance(on, off), 150) << on.name().toStdString() << " " << off.name().toStdString();
        }
        saveProperties(window(), QStringLiteral("tabs-%1").arg(themeName(brightness)));
        ASSERT_TRUE(clickText(viewer.get(), QStringLiteral("Cancel")));
        closeWindow();
    }
}
