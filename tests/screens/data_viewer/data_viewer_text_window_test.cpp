// The Data Viewer in its window with texts that come from the data: a layer name that looks
// like markup is shown as it is written wherever it appears; the Layer Information dialog
// of a projected layer holds all its lines without scrolling, in both themes; the top bar's
// subtitle drawn at its fractional size; the resize handles' pointers.
#include "screens/data_viewer/viewer_window_support.h"

#include "screens/data_viewer/data_viewer_top_bar.h"
#include "screens/data_viewer/panel_resize_handle.h"
#include "screens/designer/designer_test_support.h"
#include "support/ink_extent.h"
#include "widgets/elided_label.h"
#include "widgets/modal_dialog.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextEdit>

#include <functional>

using namespace formloom;
using namespace formloom::test;

namespace {

class DataViewerTextWindowTest : public ViewerWindowTest {
protected:
    void TearDown() override
    {
        ViewerWindowTest::TearDown();
        root.reset();
    }

    // Shows a Data Viewer inside an application root in `brightness`, as its window.
    void showThemedViewer(Brightness brightness)
    {
        root = themedRoot(brightness);
        viewer = std::make_unique<DataViewerScreen>(QString(), desktop);
        showIn(*root, viewer.get(), QSize(1280, 820));
        settleEvents();
    }

    // The open dialog over the viewer, once it is there.
    ModalDialog* openDialog()
    {
        EXPECT_TRUE(waitFor([&] { return viewer->findChild<ModalDialog*>() != nullptr; }, 2000));
        return viewer->findChild<ModalDialog*>();
    }

    // Clicks `button` of the open dialog and waits until the dialog has gone.
    void closeDialogWith(const QString& button)
    {
        ASSERT_TRUE(clickText(viewer.get(), button)) << button.toStdString();
        ASSERT_TRUE(waitFor([&] { return viewer->findChild<ModalDialog*>() == nullptr; }, 2000));
    }

    // Renames the layer of row `row` to `name` by typing it into the "Rename Layer" dialog
    // of the layer menu.
    void renameThroughMenu(int row, const QString& name)
    {
        chooseLayerAction(row, QStringLiteral("Rename Layer"));
        ModalDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        auto* editor = dialog->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->hasFocus());
        // The whole old name is selected, so the typing replaces it.
        typeText(viewer.get(), name);
        EXPECT_EQ(editor->text(), name);
        closeDialogWith(QStringLiteral("Rename"));
    }

    // The visible label reading `text`, or null.
    QLabel* labelReading(const QString& text) const
    {
        return qobject_cast<QLabel*>(findVisible(viewer.get(), text));
    }

    std::unique_ptr<LumecartaOneFormloomApp> root;
};

TEST_F(DataViewerTextWindowTest, ALayerNameThatLooksLikeMarkupIsShownAsItIsWritten)
{
    const QString name = QStringLiteral("<b>Bold</b> roads");
    const QString path = package(QStringLiteral("Roads.kvx"), {{realSet(kSf "nc.shp"), QStringLiteral("nc")}});
    showViewer();
    addThroughRail({path});
    ASSERT_EQ(viewer->layers().size(), 1u);
    renameThroughMenu(0, name);
    ASSERT_EQ(viewer->layers()[0].name, name);
    const QString geometry = viewer->layers()[0].geometryType;

    struct Case {
        const char* where;
        std::function<void()> open; // shows the text through the window
        QString text;               // as a person must read it
        // The widget showing it: a label, or a cut label that paints its text as written.
        std::function<QWidget*()> label;
        std::function<void()> close;
    };
    const std::vector<Case> cases = {
        {"Layer Information title", [&] { chooseLayerAction(0, QStringLiteral("Layer Information")); },
         QStringLiteral("Layer Information — ") + name,
         [&] { return labelReading(QStringLiteral("Layer Information — ") + name); },
         [&] { closeDialogWith(QStringLiteral("Close")); }},
        {"Layer Properties heading", [&] { chooseLayerAction(0, QStringLiteral("Layer Properties")); },
         name + QStringLiteral(" · ") + geometry,
         [&] { return findVisible(viewer.get(), name + QStringLiteral(" · ") + geometry); },
         [&] { closeDialogWith(QStringLiteral("Cancel")); }},
        // Labels turned on with no label field: Export Layer fails, naming the layer.
        {"snack bar of a failed Export Layer",
         [&] {
             chooseLayerAction(0, QStringLiteral("Layer Properties"));
             ModalDialog* dialog = openDialog();
             ASSERT_NE(dialog, nullptr);
             auto* tabs = dialog->findChild<QTabBar*>();
             ASSERT_NE(tabs, nullptr);
             clickOn(tabs, tabs->tabRect(1).center());
             // "Reset" leaves no label field chosen.
             ASSERT_TRUE(clickText(viewer.get(), QStringLiteral("Reset")));
             ASSERT_TRUE(clickText(viewer.get(), QStringLiteral("Enable labels")));
             closeDialogWith(QStringLiteral("OK"));
             desktop->fileAnswers << dir.filePath(QStringLiteral("roads_out.kvx"));
             chooseLayerAction(0, QStringLiteral("Export Layer"));
             waitUntilIdle();
         },
         QStringLiteral("Layer \u201C") + name + QStringLiteral("\u201D has an invalid label field."),
         [&] { return viewer->snackBar()->findChild<QLabel*>(); }, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        c.open();
        QWidget* label = c.label();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(visibleTextOf(label), c.text);
        if (auto* rich = qobject_cast<QLabel*>(label))
            EXPECT_EQ(rich->textFormat(), Qt::PlainText);
        else
            EXPECT_NE(dynamic_cast<ElidedLabel*>(label), nullptr);
        EXPECT_TRUE(isReachable(label));
        c.close();
    }
}

TEST_F(DataViewerTextWindowTest, LayerInformationOfAProjectedLayerShowsEveryLineWithoutScrolling)
{
    const QString folder = QStringLiteral("survey-archive/north-district/census");
    ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
    const QString path = package(folder + QStringLiteral("/ny8_utm18_tracts_population_2024.kvx"),
                                 {{realSet(kSpData "NY8_utm18.shp"), QStringLiteral("tracts")}});
    EXPECT_GE(path.size(), 90) << path.toStdString();
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(theme.toStdString());
        showThemedViewer(brightness);
        addThroughRail({path});
        ASSERT_EQ(viewer->layers().size(), 1u);
        chooseLayerAction(0, QStringLiteral("Layer Information"));
        ModalDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        settleEvents();
        for (const QScrollBar* bar : dialog->findChildren<QScrollBar*>())
            EXPECT_FALSE(isReachable(bar)) << bar->orientation();
        auto* text = dialog->findChild<QTextEdit*>(QStringLiteral("layerInformationText"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->width(), 520);
        const QStringList lines = text->toPlainText().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 7);
        EXPECT_TRUE(lines[5].startsWith(QStringLiteral("Extent: "))) << lines[5].toStdString();
        EXPECT_EQ(lines[6], QStringLiteral("Source: ") + path);
        // The source line is too long for one line of the box: it has to wrap to fit.
        EXPECT_GT(QFontMetrics(text->font()).horizontalAdvance(lines[6]), 520);
        const QRect viewport = text->viewport()->rect();
        const QAbstractTextDocumentLayout* layout = text->document()->documentLayout();
        for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
            const QRectF box = layout->blockBoundingRect(block);
            EXPECT_LE(box.bottom(), viewport.height() + 0.5) << block.text().toStdString();
            EXPECT_LE(box.right(), viewport.width() + 0.5) << block.text().toStdString();
        }
        QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
        root->grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/layer_information_") + theme + QStringLiteral(".png"));
        closeDialogWith(QStringLiteral("Close"));
        viewer.reset();
        root.reset();
    }
}

TEST_F(DataViewerTextWindowTest, TheTopBarSubtitleIsDrawnAtItsFractionalSizeAndTheHandlesShowResizePointers)
{
    showViewer();
    const QString subtitle = QStringLiteral("Formloom  •  Data Viewer");
    auto* shown = dynamic_cast<ElidedLabel*>(findVisible(viewer.get(), subtitle));
    ASSERT_NE(shown, nullptr);
    EXPECT_NEAR(shown->font().pointSizeF() * 4 / 3, 11.5, 0.01);
    // Drawn wider than at 11 pixels and narrower than at 12, on the bar's own background.
    const int drawn = inkWidth(viewer->topBar()->grab(QRect(shown->mapTo(viewer->topBar(), QPoint(0, 0)), shown->size())).toImage());
    const auto drawnAt = [&](double pixels) {
        ElidedLabel reference(subtitle);
        reference.setFontStyle(pixels, QFont::Medium);
        reference.setPalette(shown->palette());
        QPalette palette = reference.palette();
        palette.setColor(QPalette::Window, viewer->topBar()->grab(QRect(0, 0, 1, 1)).toImage().pixelColor(0, 0));
        reference.setPalette(palette);
        reference.setAutoFillBackground(true);
        reference.resize(shown->size());
        return inkWidth(reference.grab().toImage());
    };
    EXPECT_LT(drawnAt(11), drawn);
    EXPECT_LT(drawn, drawnAt(12));

    std::vector<const PanelResizeHandle*> handles;
    for (const QWidget* child : viewer->findChildren<QWidget*>())
        if (const auto* handle = dynamic_cast<const PanelResizeHandle*>(child))
            handles.push_back(handle);
    ASSERT_EQ(handles.size(), 2u);
    for (const PanelResizeHandle* handle : handles) {
        const Qt::CursorShape expected = handle->orientation() == Qt::Vertical ? Qt::SplitHCursor : Qt::SplitVCursor;
        moveOver(handle);
        EXPECT_EQ(handle->cursor().shape(), expected);
        EXPECT_EQ(windowOf(handle)->cursor().shape(), expected);
    }
}

} // namespace
