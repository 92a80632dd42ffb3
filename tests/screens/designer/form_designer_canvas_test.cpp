// The form designer canvas on a real controller: its bodies and header, selection by
// clicks anywhere on the card's parts, the look-alike controls and reordering by handle.
#include "screens/designer/form_designer_canvas.h"

#include "screens/designer/designer_test_support.h"
#include "widgets/app_button.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace formloom;
using formloom::test::clickOn;
using formloom::test::dragWithin;
using formloom::test::labels;
using formloom::test::openRich;
using formloom::test::savePicture;
using formloom::test::showIn;
using formloom::test::themedRoot;

namespace {

// Returns the first AppButton below `root` with exactly this text that would be visible once its
// window is shown, so hidden buttons with the same text are skipped; returns nullptr when none
// matches.
AppButton* button(const QWidget* root, const QString& text)
{
    for (AppButton* candidate : root->findChildren<AppButton*>())
        if (candidate->text() == text && candidate->isVisibleTo(root->window()))
            return candidate;
    return nullptr;
}

// The designer on the rich template, shown in a light window.
struct RichCanvas {
    // The template is opened before the Designer is built, so the designer starts on the rich
    // template. `trees` is the controller's active feature after opening, and its first two
    // sections serve as the site and condition sections in the tests. The designer has no owner
    // until showIn adds it to the root's layout, which reparents it to the root window.
    RichCanvas()
    {
        openRich(controller);
        designer = new Designer(controller);
        showIn(*root, designer, QSize(640, 1400));
        trees = controller.activeFeature();
        site = trees->sections[0];
        condition = trees->sections[1];
    }

    // Reads the PreviewField rows of the preview section at index `section` anew on every call,
    // and the reorder test calls it again after each drag instead of keeping the old vector.
    std::vector<PreviewField*> rows(int section) const
    {
        return designer->preview()->sections()[section]->fieldList()->fieldRows();
    }

    // Declared first, so it is built before the root and destroyed after it; the designer, a child
    // of the root, is therefore destroyed while the controller it was given still exists.
    FormloomController controller;
    std::unique_ptr<LumecartaOneFormloomApp> root = themedRoot(Brightness::light);
    // Owned by `root` through its layout and never deleted here.
    Designer* designer;
    TemplateFeaturePtr trees;
    TemplateSectionPtr site;
    TemplateSectionPtr condition;
};

} // namespace

// Follows the designer from no template, through a template with no feature and a feature with no
// fields, to its first two fields, all without any dialog.
TEST(FormDesignerCanvas, EmptyStatesLeadToTheFirstFieldWithoutDialogs)
{
    FormloomController controller;
    auto root = themedRoot(Brightness::light);
    auto* designer = new Designer(controller);
    showIn(*root, designer, QSize(640, 800));
    EXPECT_EQ(designer->body(), DesignerBody::noTemplate);
    EXPECT_EQ(designer->headerText(), QString());
    savePicture(*root, QStringLiteral("form_designer_no_template"));

    // "New Template" creates the default template at once, asking nothing.
    clickOn(button(designer, QStringLiteral("New Template")));
    ASSERT_NE(controller.templateModel(), nullptr);
    EXPECT_EQ(controller.templateModel()->title, QStringLiteral("New Template"));
    EXPECT_EQ(designer->body(), DesignerBody::noFeature);
    EXPECT_EQ(designer->headerText(), QStringLiteral("No feature selected"));
    savePicture(*root, QStringLiteral("form_designer_no_feature"));

    // Adding a feature switches the body to the form even though the feature has no sections yet.
    // The header joins the feature title and its geometry name with a bullet.
    controller.addFeature(TemplateGeometryType::polygon, QStringLiteral("Parcels"));
    EXPECT_EQ(designer->body(), DesignerBody::form);
    EXPECT_EQ(designer->headerText(), QStringLiteral("Parcels • Polygon"));
    EXPECT_TRUE(designer->preview()->sections().empty());
    savePicture(*root, QStringLiteral("form_designer_no_fields"));
    // On a feature with no sections, "Add Field" creates exactly one section, and the new field
    // goes into it.
    clickOn(button(designer, QStringLiteral("Add Field")));
    const TemplateFeaturePtr parcels = controller.activeFeature();
    ASSERT_EQ(parcels->sections.size(), 1U);

    // A default section: no header, its fields, then "Add another field".
    const std::vector<PreviewSection*> sections = designer->preview()->sections();
    ASSERT_EQ(sections.size(), 1U);
    EXPECT_EQ(sections[0]->header(), nullptr);
    EXPECT_FALSE(sections[0]->hasSelectedLook());
    clickOn(button(designer, QStringLiteral("Add another field")));
    EXPECT_EQ(labels(*parcels->sections[0]), "Field 1, Field 2");
    EXPECT_EQ(sections[0]->fieldList()->fieldRows().size(), 2U);
}

// The card's title and description come from the active feature (Trees), not from the template.
TEST(FormDesignerCanvas, ClicksAnywhereOnThePartsSelectThem)
{
    RichCanvas canvas;
    FormloomController& c = canvas.controller;
    MobileFormPreview* preview = canvas.designer->preview();
    EXPECT_EQ(preview->titleText(), QStringLiteral("Trees"));
    EXPECT_EQ(preview->descriptionText(), QStringLiteral("One record per street tree"));

    // Selecting the feature tints the card header. A click on that header selects the template
    // rather than the feature, and the tint goes away.
    c.selectFeature(canvas.trees);
    EXPECT_TRUE(preview->isHeaderTinted());
    clickOn(preview->header());
    EXPECT_EQ(c.selection(), TemplateSelection::templateSelection());
    EXPECT_FALSE(preview->isHeaderTinted());

    PreviewSection* site = preview->sections()[0];
    clickOn(site->header());
    EXPECT_EQ(c.selection(), TemplateSelection::forSection(canvas.site));
    EXPECT_TRUE(site->hasSelectedLook());

    // On the look-alike control itself, and on the drag handle without dragging.
    PreviewField* species = canvas.rows(1)[1];
    // rows(1)[1] is the second field of the condition section. Clicking its control selects that
    // field and removes the selected look from the site section.
    clickOn(species->control());
    EXPECT_EQ(c.selection(), TemplateSelection::forField(canvas.condition, canvas.condition->fields[1]));
    EXPECT_FALSE(site->hasSelectedLook());
    // A press and release on the handle with no movement in between counts as a click and selects
    // the third site field.
    clickOn(canvas.rows(0)[2]->handle());
    EXPECT_EQ(c.selection().field, canvas.site->fields[2]);

    // The marks of a required, hidden, read-only text field with an empty hint.
    PreviewField* name = canvas.rows(0)[0];
    // Required adds " *" to the label. Hidden and read-only each add a mark tooltip, in that
    // order. The empty hint leaves the control showing its placeholder text.
    EXPECT_EQ(name->labelText(), QStringLiteral("Tree Name *"));
    EXPECT_EQ(name->markTooltips(), (QStringList{QStringLiteral("Hidden"), QStringLiteral("Read only")}));
    EXPECT_EQ(name->control()->look().text, QStringLiteral("Enter tree name"));
    EXPECT_EQ(canvas.rows(0)[1]->helperText(), QStringLiteral("Count every stem above 1.3 m"));
    EXPECT_TRUE(canvas.rows(0)[2]->markTooltips().isEmpty());

    // "Save Feature" does nothing.
    const QString status = c.statusMessage();
    clickOn(button(canvas.designer, QStringLiteral("Save Feature")));
    EXPECT_EQ(c.statusMessage(), status);
    EXPECT_FALSE(c.hasUnsavedChanges());

    // A feature without a description shows its title alone; the template's own texts never
    // appear on the card.
    c.selectFeature(c.templateModel()->features[1]);
    EXPECT_EQ(preview->titleText(), QStringLiteral("Roads"));
    EXPECT_EQ(preview->descriptionText(), QString());
}

// The selection look is animated: right after the click its progress is still below 1. The loop
// polls at most 50 times, 10 ms apart (about 500 ms), until the progress reaches 1.
TEST(FormDesignerCanvas, SelectionLookAnimatesOnAShownRow)
{
    RichCanvas canvas;
    PreviewField* stems = canvas.rows(0)[1];
    EXPECT_EQ(stems->selectionProgress(), 0.0);
    clickOn(stems);
    EXPECT_TRUE(stems->isSelected());
    EXPECT_LT(stems->selectionProgress(), 1.0);
    for (int i = 0; i < 50 && stems->selectionProgress() < 1.0; ++i)
        QTest::qWait(10);
    EXPECT_EQ(stems->selectionProgress(), 1.0);
}

// The site section starts as Tree Name, Stems, Height, Planted, so rows[1] is Stems.
TEST(FormDesignerCanvas, HandlesReorderFieldsWithinTheirSectionOnly)
{
    RichCanvas canvas;
    const std::string before = labels(*canvas.site);
    std::vector<PreviewField*> rows = canvas.rows(0);

    // The second of four rows dropped below the third: old 1, insertion position 3.
    QWidget* list = canvas.designer->preview()->sections()[0]->fieldList();
    // dragWithin takes points in `list` coordinates, so the centre of the handle is mapped from
    // the handle into the list.
    const QPoint grip = rows[1]->handle()->mapTo(list, rows[1]->handle()->rect().center());
    // 4 px above the bottom edge of the third row, so the drop lands below that row.
    const int belowThird = rows[2]->geometry().bottom() - 4;
    dragWithin(list, grip, QPoint(grip.x(), belowThird));
    EXPECT_EQ(labels(*canvas.site), "Tree Name, Height, Stems, Planted");
    // The moved field stays selected at its new index 2.
    EXPECT_EQ(canvas.controller.selection(), TemplateSelection::forField(canvas.site, canvas.site->fields[2]));
    EXPECT_EQ(canvas.controller.statusMessage(), QStringLiteral("Field reordered"));

    // A press on a row's label drags nothing.
    const std::string reordered = labels(*canvas.site);
    rows = canvas.rows(0);
    // A point 60 px right of and 14 px below the first row's top-left corner is on the label, not
    // the handle. The drag ends near the bottom of the last row, and the order stays the same.
    dragWithin(list, rows[0]->geometry().topLeft() + QPoint(60, 14), QPoint(60, rows[3]->geometry().bottom() - 2));
    EXPECT_EQ(labels(*canvas.site), reordered);

    // Dragged far below its list, the last row stays the last of its own section.
    rows = canvas.rows(0);
    const QPoint lastGrip = rows[3]->handle()->mapTo(list, rows[3]->handle()->rect().center());
    dragWithin(list, lastGrip, lastGrip + QPoint(0, 600));
    EXPECT_EQ(labels(*canvas.site), reordered);
    // The condition section still has five fields, so the far drag moved nothing across sections.
    // `before != reordered` confirms that the first drag did change the order.
    EXPECT_EQ(canvas.condition->fields.size(), 5U);
    EXPECT_NE(before, reordered);
}

// The QLineEdit writes its text through updateField, which acts on whatever is selected when
// editingFinished fires. QLineEdit emits that signal when it loses focus. The click on the second
// row must therefore take the focus first, so that "Renamed" reaches Tree Name before Stems
// becomes the selection.
TEST(FormDesignerCanvas, APendingEditIsCommittedToItsOwnFieldBeforeAClickSelectsAnother)
{
    RichCanvas canvas;
    FormloomController& c = canvas.controller;
    // Stands in for a property input that sends its text when it loses the focus.
    auto* editor = new QLineEdit(canvas.root.get());
    canvas.root->layout()->addWidget(editor);
    QObject::connect(editor, &QLineEdit::editingFinished, editor,
                     [&c, editor] { c.updateField({.label = editor->text()}); });
    QApplication::processEvents();

    const TemplateFieldPtr name = canvas.site->fields[0];
    // Tree Name is selected first, so the commit targets it.
    c.selectField(canvas.site, name);
    editor->setFocus();
    // The editor starts empty, so the label ends up exactly "Renamed".
    QTest::keyClicks(editor, QStringLiteral("Renamed"));
    clickOn(canvas.rows(0)[1]->control());
    EXPECT_EQ(name->label, QStringLiteral("Renamed"));
    EXPECT_EQ(canvas.site->fields[1]->label, QStringLiteral("Stems"));
    EXPECT_EQ(c.selection(), TemplateSelection::forField(canvas.site, canvas.site->fields[1]));
}

// Each theme gets a fresh controller, root and designer. The second site field is selected so the
// picture shows a selected row, and the 200 ms wait gives its animation time to run before the
// grab.
TEST(FormDesignerCanvas, PicturesOfTheRichTemplate)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        FormloomController controller;
        openRich(controller);
        auto root = themedRoot(brightness);
        auto* designer = new Designer(controller);
        showIn(*root, designer, QSize(700, 1500));
        const TemplateFeaturePtr trees = controller.activeFeature();
        controller.selectField(trees->sections[0], trees->sections[0]->fields[1]);
        QTest::qWait(200);
        savePicture(*root, brightness == Brightness::dark ? QStringLiteral("form_designer_dark")
                                                          : QStringLiteral("form_designer_light"));
    }
}
