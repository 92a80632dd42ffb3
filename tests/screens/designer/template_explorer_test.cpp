// The template explorer on a real controller: groups, feature taps, section rows, menus,
// handle reordering and the commit of a pending edit before a row is selected.
#include "screens/designer/template_explorer.h"

#include "screens/designer/designer_test_support.h"
#include "screens/designer/form_designer_canvas.h"
#include "screens/formloom_home_screen.h"
#include "widgets/app_button.h"
#include "widgets/desktop_services.h"
#include "widgets/menu_panel.h"
#include "widgets/modal_dialog.h"
#include "widgets/outlined_field.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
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

// The explorer on the rich template, recording the add-feature dialogs it asks for.
struct RichExplorer {
    explicit RichExplorer(Brightness brightness = Brightness::light) : root(themedRoot(brightness))
    {
        openRich(controller);
        explorer = new TemplateExplorer(
            controller, [this](std::optional<TemplateGeometryType> preset) { dialogs.push_back(preset); });
        // The 270 by 900 size lets the whole rich tree fit without scrolling; the scrolling test
        // later shrinks the root to 300 so that it overflows.
        showIn(*root, explorer, QSize(270, 900));
        const TemplateModelPtr& model = controller.templateModel();
        // The cached pointers keep naming the same model objects after a reorder or delete, which
        // is how later checks compare positions in `features` and `sections` against them; the
        // tests expect the first two features to be Trees and Roads.
        trees = model->features[0];
        roads = model->features[1];
        site = trees->sections[0];
    }

    // The visible tree rows' texts in order: labels of rows, "+ text" for buttons, fields
    // of a field list as their labels, and "--" for a group's end.
    std::vector<std::string> outline() const
    {
        // Flushes queued events so that rows rebuilt after a click, a selection or a model change
        // are in place before they are read.
        QApplication::processEvents();
        std::vector<std::string> out;
        for (QWidget* widget : explorer->treeRows()) {
            // The casts are tried in order and any other row widget is written as "--". A selected
            // row gets a " *" suffix, so a selected Roads reads "Roads *", and each field of a
            // field list becomes its own entry indented by two spaces.
            if (auto* item = dynamic_cast<PlainTreeItem*>(widget))
                out.push_back((item->label() + (item->isSelected() ? QStringLiteral(" *") : QString())).toStdString());
            else if (auto* button = dynamic_cast<ExplorerButtonRow*>(widget))
                out.push_back("+ " + button->button()->text().toStdString());
            else if (auto* list = dynamic_cast<ExplorerFieldList*>(widget))
                for (PlainTreeItem* row : list->fieldRows())
                    out.push_back(
                        "  " + (row->label() + (row->isSelected() ? QStringLiteral(" *") : QString())).toStdString());
            else
                out.push_back("--");
        }
        return out;
    }

    // The shown row (tree item) with this label.
    PlainTreeItem* row(const QString& label) const
    {
        QApplication::processEvents();
        // `findChildren` also returns rows of collapsed groups and sections, so only rows visible
        // to the root count; when labels repeat, the first visible match wins.
        for (PlainTreeItem* item : explorer->findChildren<PlainTreeItem*>())
            if (item->label() == label && item->isVisibleTo(root.get()))
                return item;
        // ADD_FAILURE marks the test as failed without leaving it, so the null result still
        // reaches the caller.
        ADD_FAILURE() << "no row " << label.toStdString();
        return nullptr;
    }

    // Finds the first visible button row whose button shows this text, the same way `row` finds
    // tree items.
    AppButton* button(const QString& text) const
    {
        for (ExplorerButtonRow* candidate : explorer->findChildren<ExplorerButtonRow*>())
            if (candidate->button()->text() == text && candidate->isVisibleTo(root.get()))
                return candidate->button();
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    // Opens the row's menu by a secondary press and picks the entry labelled `entry`.
    void choose(PlainTreeItem* item, const QString& entry) const
    {
        // The right button opens the row's menu, which the item then exposes through `openMenu()`.
        clickOn(item, std::nullopt, Qt::RightButton);
        // A QPointer turns null once the menu is deleted, which is what the last check of this
        // method relies on.
        QPointer<MenuPanel> menu = item->openMenu();
        // ASSERT_NE in a void helper leaves only this method on failure; the calling test goes on.
        ASSERT_NE(menu, nullptr);
        MenuEntry* choice = menu->entry(entry);
        ASSERT_NE(choice, nullptr) << "no entry " << entry.toStdString();
        clickOn(choice);
        // Runs pending deleteLater calls so that a menu that closed itself is really destroyed
        // before the QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(menu.isNull()); // closed and gone
    }

    FormloomController controller;
    std::unique_ptr<LumecartaOneFormloomApp> root;
    TemplateExplorer* explorer;
    std::vector<std::optional<TemplateGeometryType>> dialogs;
    TemplateFeaturePtr trees;
    TemplateFeaturePtr roads;
    TemplateSectionPtr site;
};

// Label of the point group's header while it is expanded; once collapsed it reads "▶ Point".
const QString kPoint = QStringLiteral("▼ Point");

} // namespace

TEST(TemplateExplorer, GroupsForIncludedTypesAndTheirAddButtons)
{
    // A controller with no template opened gives an explorer with nothing to show and a hidden
    // header add button.
    FormloomController empty;
    auto root = themedRoot(Brightness::light);
    auto* bare = new TemplateExplorer(empty, [](std::optional<TemplateGeometryType>) {});
    showIn(*root, bare, QSize(270, 400));
    EXPECT_TRUE(bare->showsNoTemplate());
    EXPECT_FALSE(bare->addFeatureButton()->isVisibleTo(root.get()));

    RichExplorer e;
    // Trees shows its sections because it is the active feature; the empty Notes section shows an
    // Add Field button instead of fields, and the polygon group has no arrow because it holds no
    // feature.
    EXPECT_EQ(e.outline(), (std::vector<std::string>{"▼ Point",
                                                     "Trees",
                                                     "▼ Site",
                                                     "  Tree Name",
                                                     "  Stems",
                                                     "  Height",
                                                     "  Planted",
                                                     "▼ Condition",
                                                     "  Healthy",
                                                     "  Species",
                                                     "  Damage",
                                                     "  Photo",
                                                     "  Clip",
                                                     "▼ Notes",
                                                     "+ Add Field",
                                                     "+ Add another point feature",
                                                     "--",
                                                     "▼ Line",
                                                     "Roads",
                                                     "Grass verges along the main avenue with a long name",
                                                     "+ Add another line feature",
                                                     "--",
                                                     "Polygon",
                                                     "+ Add polygon feature",
                                                     "--"}));
    // The trailing chevron gives a feature's expanded state: down for Trees, which is expanded,
    // and right for Roads.
    EXPECT_EQ(e.row(QStringLiteral("Trees"))->trailing(), Icon::chevronDown);
    EXPECT_EQ(e.row(QStringLiteral("Roads"))->trailing(), Icon::chevronRight);
    // The template row is labelled with the template's name.
    EXPECT_EQ(e.row(QStringLiteral("Street Trees Inventory")), e.explorer->templateRow());
    EXPECT_TRUE(e.explorer->templateRow()->isSelected());

    // The empty group's button presets its type; the header's and the template row's do not.
    clickOn(e.button(QStringLiteral("Add polygon feature")));
    // The header button and the template row's Add Feature entry ask for the dialog without a
    // preset, so the recorded list ends with two nullopt after the polygon preset.
    clickOn(e.explorer->addFeatureButton());
    e.choose(e.explorer->templateRow(), QStringLiteral("Add Feature"));
    EXPECT_EQ(e.dialogs, (std::vector<std::optional<TemplateGeometryType>>{TemplateGeometryType::polygon, std::nullopt,
                                                                           std::nullopt}));
    EXPECT_EQ(e.explorer->addFeatureButton()->toolTip(), QStringLiteral("Add feature"));

    // A group header toggles; a template that offers only line shows only that group, and
    // its point features nowhere.
    clickOn(e.row(kPoint));
    // A click on the group header only toggles it, so just the arrow of the first row changes.
    EXPECT_EQ(e.outline()[0], "▶ Point");
    // The model is changed in place, so `selectTemplate` is what makes the explorer read it again
    // here.
    e.controller.templateModel()->includedGeometryTypes = {TemplateGeometryType::line};
    e.controller.selectTemplate();
    EXPECT_EQ(e.outline(),
              (std::vector<std::string>{"▼ Line", "Roads", "Grass verges along the main avenue with a long name",
                                        "+ Add another line feature", "--"}));
}

TEST(TemplateExplorer, TappingAFeatureSelectsAndExpandsThenCollapsesAndExpands)
{
    RichExplorer e;
    clickOn(e.row(QStringLiteral("Roads")));
    // A tap on a feature row selects that feature and makes it the active, expanded one.
    EXPECT_EQ(e.controller.selection(), TemplateSelection::forFeature(e.roads));
    // One default section: its fields directly under the feature, no section row.
    const std::vector<std::string> expanded{"▼ Point",
                                            "Trees",
                                            "+ Add another point feature",
                                            "--",
                                            "▼ Line",
                                            "Roads *",
                                            "  Road name",
                                            "  Surface",
                                            "+ Add Field",
                                            "Grass verges along the main avenue with a long name",
                                            "+ Add another line feature",
                                            "--",
                                            "Polygon",
                                            "+ Add polygon feature",
                                            "--"};
    // With Roads active, Trees shows no sections even though it is still marked expanded, as the
    // next check shows.
    EXPECT_EQ(e.outline(), expanded);
    // Trees still counts as expanded (downward arrow) but shows no children.
    EXPECT_EQ(e.row(QStringLiteral("Trees"))->trailing(), Icon::chevronDown);

    // `chopped(2)` drops the " *" suffix, because `row` matches the plain label, which is "Roads".
    clickOn(e.row(QStringLiteral("Roads *").chopped(2)));
    std::vector<std::string> collapsed = expanded;
    // Entries 6 to 8 are "  Road name", "  Surface" and "+ Add Field", the Roads children that
    // disappear once it collapses.
    collapsed.erase(collapsed.begin() + 6, collapsed.begin() + 9);
    EXPECT_EQ(e.outline(), collapsed);
    EXPECT_EQ(e.row(QStringLiteral("Roads"))->trailing(), Icon::chevronRight);
    clickOn(e.row(QStringLiteral("Roads")));
    EXPECT_EQ(e.outline(), expanded);

    // The template row, while the template is selected, selects the active feature.
    e.controller.selectTemplate();
    // Roads is still the active feature, so the template row hands the selection to it rather than
    // keeping the template selected.
    clickOn(e.explorer->templateRow());
    EXPECT_EQ(e.controller.selection(), TemplateSelection::forFeature(e.roads));

    // Deleting a feature from its menu needs no selection first and asks nothing.
    e.choose(e.row(QStringLiteral("Trees")), QStringLiteral("Delete"));
    // Deleting Trees leaves Roads as the first feature.
    EXPECT_EQ(e.controller.templateModel()->features.front(), e.roads);
}

TEST(TemplateExplorer, SectionRowsSelectToggleAndRunTheirMenus)
{
    RichExplorer e;
    PlainTreeItem* site = e.row(QStringLiteral("▼ Site"));
    // Section rows are indented by 8 and their field rows by 34.
    EXPECT_EQ(site->indent(), 8);
    EXPECT_EQ(e.row(QStringLiteral("Stems"))->indent(), 34);
    std::vector<QString> menu;
    // Dividers in the menu are written as "--" so that the whole entry list can be compared in one
    // go.
    for (const TreeMenuEntry& entry : site->menuEntries())
        menu.push_back(entry.isDivider() ? QStringLiteral("--") : entry.label);
    EXPECT_EQ(menu, (std::vector<QString>{QStringLiteral("Add Field"), QStringLiteral("Duplicate"),
                                          QStringLiteral("--"), QStringLiteral("Move Up"), QStringLiteral("Move Down"),
                                          QStringLiteral("--"), QStringLiteral("Collapse"), QStringLiteral("Delete")}));

    // Tapping an expanded section selects and collapses it.
    clickOn(site);
    EXPECT_EQ(e.controller.selection(), TemplateSelection::forSection(e.site));
    const std::vector<std::string> rows = e.outline();
    // Entries 2 and 3 follow "▼ Point" and "Trees": the collapsed, selected Site and the next
    // section, whose fields are now directly after the Site row.
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 2, rows.begin() + 4),
              (std::vector<std::string>{"▶ Site *", "▼ Condition"}));

    // Menu entries select the section first: "Move Up" on the not-selected Condition.
    const TemplateSectionPtr condition = e.trees->sections[1];
    // Condition was not selected; the menu entry first selects it and then moves it, so it becomes
    // the first section.
    e.choose(e.row(QStringLiteral("▼ Condition")), QStringLiteral("Move Up"));
    EXPECT_EQ(e.trees->sections.front(), condition);
    EXPECT_EQ(e.controller.selection(), TemplateSelection::forSection(condition));
    // The empty section's button selects it and adds a field there.
    clickOn(e.button(QStringLiteral("Add Field")));
    EXPECT_EQ(labels(*e.trees->sections[2]), "Field 10");
    EXPECT_EQ(e.controller.selection().section, e.trees->sections[2]);
}

TEST(TemplateExplorer, FieldRowsReorderByHandleAndDeleteFromTheirMenu)
{
    RichExplorer e;
    // Stems, `fields[1]`, is selected so the reorder below can check that the selection follows
    // the moved field.
    e.controller.selectField(e.site, e.site->fields[1]);
    // The field rows of a section live in one ExplorerFieldList, found as the parent of any of its
    // rows.
    auto* list = dynamic_cast<ExplorerFieldList*>(e.row(QStringLiteral("Stems"))->parentWidget());
    ASSERT_NE(list, nullptr);
    std::vector<PlainTreeItem*> rows = list->fieldRows();

    // A press on a label drags nothing.
    dragWithin(list, rows[0]->geometry().center(), rows[3]->geometry().center() + QPoint(0, 8));
    EXPECT_EQ(labels(*e.site), "Tree Name, Stems, Height, Planted");

    // The second row dropped below the third.
    QWidget* handle = rows[1]->trailingWidget();
    // `dragWithin` takes positions in the list's coordinates, so the handle's centre is mapped
    // into them.
    const QPoint grip = handle->mapTo(list, handle->rect().center());
    // Releasing 3 pixels above the bottom edge of Height, the third row, puts Stems after it.
    dragWithin(list, grip, QPoint(grip.x(), rows[2]->geometry().bottom() - 3));
    EXPECT_EQ(labels(*e.site), "Tree Name, Height, Stems, Planted");
    // The selection stays on Stems, which is now at index 2.
    EXPECT_EQ(e.controller.selection().field, e.site->fields[2]);

    // "Delete" from the menu of a field that is not selected deletes that field.
    e.choose(e.row(QStringLiteral("Planted")), QStringLiteral("Delete"));
    EXPECT_EQ(labels(*e.site), "Tree Name, Height, Stems");
    // Deleting a field that was not selected moves the selection to the section that held it.
    EXPECT_EQ(e.controller.selection(), TemplateSelection::forSection(e.site));
}

TEST(TemplateExplorer, APendingEditIsCommittedToItsOwnFieldBeforeARowIsSelected)
{
    RichExplorer e;
    // Stands in for a property input that sends its text when it loses the focus.
    auto* editor = new QLineEdit(e.root.get());
    e.root->layout()->addWidget(editor);
    // Only the label is set; `updateField` applies it to whichever field is selected when the
    // signal arrives.
    QObject::connect(editor, &QLineEdit::editingFinished, editor,
                     [&e, editor] { e.controller.updateField({.label = editor->text()}); });
    const TemplateFieldPtr height = e.site->fields[2];
    e.controller.selectField(e.site, height);
    QApplication::processEvents();
    // Height is selected while the text is typed, so the edit belongs to it.
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("Crown height"));
    // The click moves the focus away, which emits `editingFinished`; the label has to reach Height
    // before Planted is selected, or it would rename Planted instead.
    clickOn(e.row(QStringLiteral("Planted")));
    EXPECT_EQ(height->label, QStringLiteral("Crown height"));
    EXPECT_EQ(e.site->fields[3]->label, QStringLiteral("Planted"));
    EXPECT_EQ(e.controller.selection(), TemplateSelection::forField(e.site, e.site->fields[3]));
    // The renamed row shows the new label and has lost the selection to Planted.
    EXPECT_EQ(e.row(QStringLiteral("Crown height"))->isSelected(), false);
}

TEST(TemplateExplorer, PicturesOfTheRichTemplate)
{
    // Builds a fresh explorer for each theme and saves a picture of it with Stems selected.
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        RichExplorer e(brightness);
        e.controller.selectField(e.site, e.site->fields[1]);
        savePicture(*e.root, brightness == Brightness::dark ? QStringLiteral("template_explorer_dark")
                                                            : QStringLiteral("template_explorer_light"));
    }
}

// The tree scrolls by dragging; a drag that starts on a handle moves the row instead.
TEST(TemplateExplorer, DraggingAHandleInAScrollingTreeMovesTheRow)
{
    RichExplorer e;
    // Shrinking the root to 300 makes the tree taller than its scroll area, which the next asserts
    // check.
    e.root->resize(270, 300);
    QApplication::processEvents();
    auto* scroll = e.explorer->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    auto* list = dynamic_cast<ExplorerFieldList*>(e.row(QStringLiteral("Stems"))->parentWidget());
    std::vector<PlainTreeItem*> rows = list->fieldRows();
    QWidget* handle = rows[0]->trailingWidget();
    const QPoint grip = handle->mapTo(list, handle->rect().center());
    // Tree Name's handle is dragged to just above the bottom of the third row, Height.
    dragWithin(list, grip, QPoint(grip.x(), rows[2]->geometry().bottom() - 3));
    // Gives time for any scrolling the drag might have started to show up before the scroll
    // position is read.
    QTest::qWait(50);
    // The drag moved the row and left the tree unscrolled.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    EXPECT_EQ(labels(*e.site), "Stems, Height, Tree Name, Planted");
}

// In the designer screen: the panes take their places and the explorer's add buttons open
// the screen's own add-feature dialog.
TEST(TemplateExplorer, InTheDesignerScreenAnEmptyGroupOpensTheDialogAtItsType)
{
    // Each theme builds its own controller, screen and root; only the light pass goes on past the
    // picture.
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        FormloomController controller;
        openRich(controller);
        ScriptedDesktopServices desktop;
        auto root = themedRoot(brightness);
        auto* screen = new FormloomHomeScreen(controller, AppThemePreference::system, {}, {}, {}, {}, desktop);
        showIn(*root, screen, QSize(1280, 900));
        auto* explorer = dynamic_cast<TemplateExplorer*>(screen->explorerPanel());
        ASSERT_NE(explorer, nullptr);
        ASSERT_NE(dynamic_cast<Designer*>(screen->designerPanel()), nullptr);
        // `activeFeature` gives Trees here, so its first section's second field is selected for
        // the picture.
        const TemplateFeaturePtr trees = controller.activeFeature();
        controller.selectField(trees->sections[0], trees->sections[0]->fields[1]);
        // Lets the screen settle before its picture is taken.
        QTest::qWait(150);
        savePicture(*root, brightness == Brightness::dark ? QStringLiteral("designer_panes_dark")
                                                          : QStringLiteral("designer_panes_light"));
        if (brightness == Brightness::dark)
            continue;

        // The polygon group lies below the fold until the point group is collapsed.
        const auto shown = [&root](QWidget* widget) { return widget->isVisibleTo(root.get()); };
        const QList<PlainTreeItem*> items = explorer->findChildren<PlainTreeItem*>();
        // The dereferenced search result assumes a visible point group header exists in the rich
        // template.
        clickOn(*std::find_if(items.begin(), items.end(),
                              [&](PlainTreeItem* item) { return shown(item) && item->label() == kPoint; }));
        const QList<ExplorerButtonRow*> buttons = explorer->findChildren<ExplorerButtonRow*>();
        // Once the point group is collapsed, the polygon group's Add polygon feature button is
        // visible.
        clickOn((*std::find_if(buttons.begin(), buttons.end(), [&](ExplorerButtonRow* row) {
                    return shown(row) && row->button()->text() == QStringLiteral("Add polygon feature");
                }))->button());
        // The screen opens its own dialog as its child, and that dialog is preset to the clicked
        // group's type.
        ModalDialog* dialog = screen->findChild<ModalDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Add Feature"));
        auto* geometry = dialog->findChild<OutlinedField*>(QStringLiteral("geometryType"));
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->comboEditor()->currentText(), QStringLiteral("Polygon"));
        // Closing the dialog before the next loop pass keeps each pass to one open dialog.
        dialog->closeDialog();
    }
}

TEST(TemplateExplorer, RowMenusFloatOverTheHostTheExplorerWasGiven)
{
    FormloomController controller;
    openRich(controller);
    auto root = themedRoot(Brightness::light);
    auto* screen = new QWidget();
    auto* column = new QVBoxLayout(screen);
    // The third argument is the host for the explorer's row menus, here the plain widget that
    // contains it.
    auto* explorer = new TemplateExplorer(
        controller, [](std::optional<TemplateGeometryType>) {}, screen);
    column->addWidget(explorer);
    showIn(*root, screen, QSize(270, 900));
    int menus = 0;
    for (PlainTreeItem* item : explorer->findChildren<PlainTreeItem*>()) {
        // Hidden rows and rows with no menu entries are skipped.
        if (!item->isVisibleTo(root.get()) || item->menuEntries().empty())
            continue;
        clickOn(item, std::nullopt, Qt::RightButton);
        ASSERT_NE(item->openMenu(), nullptr) << item->label().toStdString();
        // Each menu's parent is the host given to the explorer, not the explorer itself.
        EXPECT_EQ(item->openMenu()->parentWidget(), screen) << item->label().toStdString();
        item->openMenu()->close();
        // Flushes the deletion of the closed menu before the next row opens its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ++menus;
    }
    // The rows with menus cover features, sections and fields, so at least three menus are opened.
    EXPECT_GE(menus, 3); // features, sections and fields
}
