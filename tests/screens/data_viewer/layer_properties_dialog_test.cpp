// The layer properties dialog on layers read from real packages: every control writes its
// value live (the map drawn with it changes), its range and step, the label settings,
// Reset, and Cancel, Apply and OK with the snapshot; pictures in both themes.
#include "screens/data_viewer/layer_properties_dialog.h"

#include "controllers/native_map_texture_state.h"
#include "screens/data_viewer/data_map_painter.h"
#include "screens/data_viewer/painter_map_canvas.h"
#include "screens/data_viewer/panels_test_support.h"
#include "screens/designer/designer_test_support.h"
#include "widgets/check_box_row.h"
#include "widgets/snack_bar.h"
#include "widgets/switch_row.h"
#include "widgets/value_drop_down.h"

#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace formloom;
using namespace formloom::test;

namespace {

// A screen holding one layer of a fixture set, opening the dialog on it as the Data Viewer
// does and drawing the layer as the map view would.
struct Screen {
    // The root is built in the initializer, before the pane is shown inside it. features keeps the
    // layer's original feature list so that useEach can check that no style edit copied it.
    explicit Screen(const char* fixture, Brightness brightness = Brightness::dark) : root(themedRoot(brightness))
    {
        layers = fixtureLayers(QString::fromUtf8(fixture));
        EXPECT_EQ(layers.size(), 1u);
        layers[0].name = QStringLiteral("Survey");
        pane = new QWidget();
        showIn(*root, pane, QSize(900, 760));
        snacks = new SnackBarHost(pane);
        features = layers[0].features;
    }

    // The dialog does not get a pointer to the layer. It gets a lookup that finds the layer by
    // serial and returns null once none matches. The first callback counts live style writes in
    // styleRevision; the second records how the dialog ended, true for OK and false for Cancel in
    // the tests below.
    LayerPropertiesDialog* open()
    {
        const std::uint64_t serial = layers[0].serial();
        dialog = LayerPropertiesDialog::open(
            pane,
            [this, serial]() -> MapLayerSource* {
                for (MapLayerSource& layer : layers)
                    if (layer.serial() == serial)
                        return &layer;
                return nullptr;
            },
            {[this] { ++styleRevision; }, [this](bool ok) { finished.push_back(ok); }}, snacks);
        // Processing events lets the dialog show and lay itself out before a test uses its
        // controls.
        QApplication::processEvents();
        return dialog;
    }

    MapLayerSource& layer() { return layers[0]; }

    // The layer drawn at 300 by 200 over white.
    QImage map()
    {
        ViewportFrameCache frames;
        LayerViewCaches caches;
        PreparedGeometryCache prepared;
        DataMapPainter::Inputs in;
        in.layers = layers;
        in.extent = std::make_shared<const std::vector<double>>(layers[0].extent);
        QImage picture(300, 200, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        PainterMapCanvas canvas(painter);
        DataMapPainter(in, DataMapPainter::Context{frames, caches, prepared}).paint(canvas, QSizeF(300, 200));
        return picture;
    }

    std::unique_ptr<LumecartaOneFormloomApp> root;
    QWidget* pane;
    SnackBarHost* snacks;
    std::vector<MapLayerSource> layers;
    MapFeatureList features;
    LayerPropertiesDialog* dialog = nullptr;
    // Counts calls of the dialog's style-changed callback; each live write should add exactly one.
    int styleRevision = 0;
    // One entry per time the dialog finished: true for OK, false for Cancel.
    std::vector<bool> finished;
};

// One user step of a slider to the right.
void stepRight(QSlider* slider)
{
    // The slider gets focus, then one Right key press moves it by a single step, as a person using
    // the keyboard would.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
}

// A control of the symbology tab, what using it does and what it then must have written.
struct Control {
    const char* title;
    std::function<void(LayerPropertiesDialog&)> use;
    std::function<void(const MapLayerSource&)> check;
};

// Fails the test if the tab has no drop-down with that title or if the text is not one of its
// entries.
void pick(LayerPropertiesDialog& d, const char* title, const char* text)
{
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
    LayerPropertiesDialog* d = s.open();
    ASSERT_NE(d, nullptr);
    // The first picture is the layer's look before any control is used. Each step is then compared
    // with the picture of the step before it.
    QImage before = s.map();
    for (const Control& c : controls) {
        SCOPED_TRACE(c.title);
        const int revision = s.styleRevision;
        c.use(*d);
        // Exactly one revision per use: a control that writes twice or not at all fails here.
        EXPECT_EQ(s.styleRevision, revision + 1);
        c.check(s.layer());
        const QImage after = s.map();
        EXPECT_NE(after, before);
        before = after;
        // The features must still be the very list the layer was read with, so a style change
        // never copies the geometry.
        EXPECT_TRUE(s.layer().features.isSameList(s.features));
        // "Point colour" becomes "point-colour", so the picture is saved as
        // live-point-point-colour.
        QString name = QString::fromUtf8(c.title).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
        saveGrab(after, QStringLiteral("live-%1-%2").arg(QString::fromUtf8(kind), name));
    }
    saveGrab(s.root->grab().toImage(), QStringLiteral("properties-%1-dark").arg(QString::fromUtf8(kind)));
}

} // namespace

TEST(LayerPropertiesDialog, PointControlsWriteLive)
{
    Screen s("points_pyshp.shp");
    useEach(s, "point",
            {
                {"Point colour", [](auto& d) { pick(d, "Point colour", "Red"); },
                 [](const MapLayerSource& l) {
                     EXPECT_EQ(l.style.fillColor, QStringLiteral("#DC2626"));
                     EXPECT_EQ(l.style.strokeColor, QStringLiteral("#DC2626"));
                     // Picking a point colour writes the same colour to fill and stroke, with no
                     // outline and a circle shape.
                     EXPECT_EQ(l.style.outlineWidth, 0);
                     EXPECT_EQ(l.style.pointShape, QStringLiteral("circle"));
                 }},
                {"Point size", [](auto& d) { slide(d, "Point size"); },
                 [](const MapLayerSource& l) { EXPECT_EQ(l.style.pointSize, 9); }},
                {"Opacity",
                 [](auto& d) {
                     // Opacity is stepped left. It ends at 0.9, one tenth under full; its maximum
                     // slider value of 9 gives ten positions.
                     d.slider(QStringLiteral("Opacity"))->setFocus();
                     QTest::keyClick(d.slider(QStringLiteral("Opacity")), Qt::Key_Left);
                 },
                 [](const MapLayerSource& l) { EXPECT_DOUBLE_EQ(l.style.opacity, 0.9); }},
            });
    EXPECT_EQ(s.dialog->caption(QStringLiteral("Point size"))->text(), QStringLiteral("Point size: 9.0 px"));
    EXPECT_EQ(s.dialog->caption(QStringLiteral("Opacity"))->text(), QStringLiteral("Opacity: 90%"));
    EXPECT_EQ(s.dialog->slider(QStringLiteral("Point size"))->maximum(), 33);
    // A point layer offers no line style.
    EXPECT_EQ(s.dialog->dropDown(QStringLiteral("Line style")), nullptr);
}

TEST(LayerPropertiesDialog, PolygonControlsWriteLive)
{
    Screen s("polygons_pyshp.shp");
    useEach(s, "polygon",
            {
                {"Fill none", [](auto& d) { pick(d, "Fill colour", "None"); },
                 [](const MapLayerSource& l) {
                     // "None" only zeroes the fill opacity and keeps the fill colour, so picking a
                     // colour later can bring the fill back.
                     EXPECT_EQ(l.style.fillOpacity, 0);
                     EXPECT_EQ(l.style.fillColor, QStringLiteral("#93C5FD"));
                 }},
                {"Fill red", [](auto& d) { pick(d, "Fill colour", "Red"); },
                 [](const MapLayerSource& l) {
                     EXPECT_EQ(l.style.fillColor, QStringLiteral("#DC2626"));
                     // Picking a real colour after "None" restores a visible fill opacity of 0.65.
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
    EXPECT_EQ(s.dialog->dropDown(QStringLiteral("Fill colour"))->shownText(), QStringLiteral("Red"));
    EXPECT_EQ(s.dialog->caption(QStringLiteral("Fill opacity"))->text(), QStringLiteral("Fill opacity: 70%"));
    EXPECT_EQ(s.dialog->caption(QStringLiteral("Outline width"))->text(), QStringLiteral("Outline width: 2.5 px"));
    EXPECT_EQ(s.dialog->slider(QStringLiteral("Outline width"))->maximum(), 23);
    // Fill opacity has 20 steps of 0.05, so one Right step from 0.65 gives the 0.7 checked above.
    EXPECT_EQ(s.dialog->slider(QStringLiteral("Fill opacity"))->maximum(), 20);
    EXPECT_EQ(s.dialog->slider(QStringLiteral("Opacity"))->maximum(), 9);
}

TEST(LayerPropertiesDialog, LineControlsWriteLiveAndOnlyDrawnValuesReloadTheTexture)
{
    Screen s("lines_pyshp.shp");
    const auto signature = [&] { return NativeMapTextureState::layerSignature(s.layers); };
    // last holds the texture signature after the most recent change that the native renderer
    // draws.
    std::uint64_t last = signature();
    useEach(s, "line",
            {
                {"Line colour", [](auto& d) { pick(d, "Line colour", "Orange"); },
                 [&](const MapLayerSource& l) {
                     EXPECT_EQ(l.style.strokeColor, QStringLiteral("#EA580C"));
                     // Colour and width are drawn natively, so each must change the signature.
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
    s.layer().style.pointSize = 50;
    s.layer().style.fillColor = QStringLiteral("#123456");
    LayerPropertiesDialog* d = s.open();
    // 50 px lies past the slider's top, so the slider sits at its maximum of 33 while the caption
    // still shows the stored 50.0 px.
    EXPECT_EQ(d->slider(QStringLiteral("Point size"))->value(), 33);
    EXPECT_EQ(d->caption(QStringLiteral("Point size"))->text(), QStringLiteral("Point size: 50.0 px"));
    // An unmatched fill colour shows as "Blue" in the drop-down.
    EXPECT_EQ(d->dropDown(QStringLiteral("Point colour"))->shownText(), QStringLiteral("Blue"));
    EXPECT_EQ(s.layer().style.pointSize, 50);
    EXPECT_EQ(s.layer().style.fillColor, QStringLiteral("#123456"));
    // Opening the dialog writes nothing back: the stored values and the revision count stay as
    // they were.
    EXPECT_EQ(s.styleRevision, 0);
    d->clickButton(QStringLiteral("Cancel"));

    Screen line("lines_pyshp.shp");
    line.layer().style.lineStyle = QStringLiteral("wavy");
    // An unknown stored line style leaves the drop-down with no value.
    EXPECT_EQ(line.open()->dropDown(QStringLiteral("Line style"))->value(), std::nullopt);
}

TEST(LayerPropertiesDialog, LabelSettingsAreInertWhileOffAndLiveWhileOn)
{
    Screen s("points_pyshp.shp");
    LayerPropertiesDialog* d = s.open();
    // Tab 1 holds the label settings.
    clickOn(d->tabs(), d->tabs()->tabRect(1).center());
    EXPECT_EQ(d->tabs()->currentIndex(), 1);
    QApplication::processEvents();
    saveGrab(s.root->grab().toImage(), QStringLiteral("properties-labels-off-dark"));
    // While labels are off, the whole label block and its sliders are disabled.
    EXPECT_FALSE(d->labelBlock()->isEnabled());
    EXPECT_FALSE(d->slider(QStringLiteral("Font size"))->isEnabled());
    // The label field drop-down shows the layer's first field even though the layer stores no
    // field.
    EXPECT_EQ(d->dropDown(QStringLiteral("Label field"))->shownText(), s.layer().fields.front());

    // The switch writes labels.enabled at once and counts as one revision.
    clickOn(d->labelsSwitch());
    EXPECT_TRUE(s.layer().labels.enabled);
    EXPECT_EQ(s.styleRevision, 1);
    EXPECT_TRUE(d->labelBlock()->isEnabled());
    EXPECT_TRUE(d->slider(QStringLiteral("Font size"))->isEnabled());

    // The label field waits for Apply or OK.
    pick(*d, "Label field", "COUNT");
    EXPECT_EQ(d->labelField(), QStringLiteral("COUNT"));
    EXPECT_EQ(s.layer().labels.field, std::nullopt);
    EXPECT_EQ(s.styleRevision, 1);

    slide(*d, "Font size");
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
    EXPECT_EQ(d->slider(QStringLiteral("Minimum zoom"))->maximum(), 40);
    EXPECT_EQ(d->slider(QStringLiteral("Font size"))->maximum(), 20);
    EXPECT_EQ(d->slider(QStringLiteral("Halo width"))->maximum(), 10);
    saveGrab(s.root->grab().toImage(), QStringLiteral("properties-labels-on-dark"));

    clickOn(d->haloBox());
    EXPECT_FALSE(s.layer().labels.haloEnabled);
    EXPECT_EQ(d->caption(QStringLiteral("Halo width"))->text(), QStringLiteral("Halo width: Off"));
    EXPECT_FALSE(d->slider(QStringLiteral("Halo width"))->isEnabled());
    EXPECT_FALSE(d->dropDown(QStringLiteral("Halo colour"))->isEnabled());
    // Seven revisions: the switch, font size, font colour, halo colour, halo width, minimum zoom
    // and the halo box. The label field pick adds none.
    EXPECT_EQ(s.styleRevision, 7);
    // maximumZoom and pointOffsetPixels have no control.
    EXPECT_EQ(d->slider(QStringLiteral("Maximum zoom")), nullptr);

    // OK writes the pending label field and reports true; the colour written live stays.
    d->clickButton(QStringLiteral("OK"));
    EXPECT_EQ(s.finished, std::vector<bool>{true});
    EXPECT_EQ(s.layer().labels.field, QStringLiteral("COUNT"));
    EXPECT_EQ(s.layer().labels.textColor, QStringLiteral("#7C3AED"));
}

TEST(LayerPropertiesDialog, ResetGivesTheNewLayerLookInPointForm)
{
    Screen s("points_pyshp.shp");
    // Labels are switched on with a field before opening, so Reset can be seen to switch them off
    // and clear the field.
    s.layer().labels.enabled = true;
    s.layer().labels.field = QStringLiteral("NAME");
    LayerPropertiesDialog* d = s.open();
    pick(*d, "Point colour", "Green");
    slide(*d, "Point size");
    const int revision = s.styleRevision;
    d->clickButton(QStringLiteral("Reset"));
    // Reset writes the whole new-layer look as a single revision.
    EXPECT_EQ(s.styleRevision, revision + 1);
    EXPECT_EQ(s.layer().style.fillColor, QStringLiteral("#93C5FD"));
    EXPECT_EQ(s.layer().style.strokeColor, QStringLiteral("#93C5FD"));
    EXPECT_EQ(s.layer().style.outlineWidth, 0);
    EXPECT_EQ(s.layer().style.pointSize, 8);
    EXPECT_FALSE(s.layer().labels.enabled);
    EXPECT_EQ(s.layer().labels.field, std::nullopt);
    EXPECT_EQ(d->labelField(), std::nullopt);
    EXPECT_EQ(d->caption(QStringLiteral("Point size"))->text(), QStringLiteral("Point size: 8.0 px"));
    // 8 px sits at slider value 5.
    EXPECT_EQ(d->slider(QStringLiteral("Point size"))->value(), 5);
    // Reset does not close the dialog.
    EXPECT_TRUE(s.finished.empty());
}

TEST(LayerPropertiesDialog, CancelRestoresEverythingEvenAfterApply)
{
    Screen s("polygons_pyshp.shp");
    const MapLayerSource before = s.layer();
    // The layer starts with its last field, so the snapshot taken when the dialog opens differs
    // from the first field picked below.
    s.layer().labels.field = before.fields.back();
    LayerPropertiesDialog* d = s.open();
    EXPECT_EQ(d->labelField(), before.fields.back());
    pick(*d, "Fill colour", "None");
    pick(*d, "Outline style", "Dotted");
    pick(*d, "Label field", before.fields.front().toUtf8().constData());
    // Apply writes the pending label field, shows a snack bar message and keeps the dialog open.
    d->clickButton(QStringLiteral("Apply"));
    EXPECT_EQ(s.layer().labels.field, before.fields.front());
    EXPECT_EQ(s.snacks->currentMessage(), QStringLiteral("Layer properties applied."));
    EXPECT_TRUE(s.finished.empty());
    const int revision = s.styleRevision;
    d->clickButton(QStringLiteral("Cancel"));
    // Cancel brings back the state from when the dialog opened, not from the Apply. It reports
    // false and adds no revision.
    EXPECT_EQ(s.finished, std::vector<bool>{false});
    EXPECT_EQ(s.styleRevision, revision);
    EXPECT_EQ(s.layer().labels.field, before.fields.back());
    EXPECT_EQ(s.layer().style.fillOpacity, before.style.fillOpacity);
    EXPECT_EQ(s.layer().style.lineStyle, QStringLiteral("solid"));
    EXPECT_FALSE(s.layer().style.dashed);
}

TEST(LayerPropertiesDialog, NeitherEscapeNorAClickOutsideClosesIt)
{
    Screen s("lines_pyshp.shp");
    LayerPropertiesDialog* d = s.open();
    // Neither the Escape key nor a click in the pane's corner, outside the dialog, closes it or
    // reports a result.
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
    ASSERT_FALSE(s.layer().fields.isEmpty());
    // OK with nothing changed stores the first field as the label field while labels stay off.
    s.open()->clickButton(QStringLiteral("OK"));
    EXPECT_EQ(s.layer().labels.field, s.layer().fields.front());
    EXPECT_FALSE(s.layer().labels.enabled);
    EXPECT_EQ(s.finished, std::vector<bool>{true});
}

TEST(LayerPropertiesDialog, PicturesInTheLightTheme)
{
    // Each fixture is pictured in the light theme on both tabs. The part of its name before '_'
    // (points, polygons, lines) names the pictures.
    for (const char* fixture : {"points_pyshp.shp", "polygons_pyshp.shp", "lines_pyshp.shp"}) {
        Screen s(fixture, Brightness::light);
        LayerPropertiesDialog* d = s.open();
        saveGrab(s.root->grab().toImage(),
                 QStringLiteral("properties-%1-light").arg(QString::fromUtf8(fixture).section(QLatin1Char('_'), 0, 0)));
        clickOn(d->tabs(), d->tabs()->tabRect(1).center());
        // Labels are switched on so the label tab is pictured enabled; Cancel then undoes it.
        clickOn(d->labelsSwitch());
        QApplication::processEvents();
        saveGrab(s.root->grab().toImage(), QStringLiteral("properties-labels-%1-light")
                                               .arg(QString::fromUtf8(fixture).section(QLatin1Char('_'), 0, 0)));
        d->clickButton(QStringLiteral("Cancel"));
    }
}
