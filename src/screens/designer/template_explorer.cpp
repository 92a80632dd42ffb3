/*
 * Builds and refreshes the designer's explorer tree from the controller. A stack shows either a
 * "no template" label or the template row above a scrolled column. On every controller
 * notification, refresh updates the header and calls rebuildTree, which asks the explorer model
 * for a flat list of ExplorerRow values and turns each into a widget through makeRow. Widgets come
 * from keyed collections by object or group key; each collection is opened before the rows are
 * made and closed after, so a row for an object still shown is taken back rather than made anew.
 * PlainTreeItem is the shared row, ExplorerFieldList one section's reorderable fields, and
 * ExplorerButtonRow the indented add buttons.
 */
#include "screens/designer/template_explorer.h"

#include "app/app_theme.h"
#include "widgets/app_button.h"
#include "widgets/desktop_scroll_behavior.h"
#include "widgets/divider.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/menu_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace formloom {

namespace {

// Stable keys for the rows that belong to a geometry group rather than to a model object.
constexpr int kGroupKeys[3] = {0, 1, 2};

// Gives each geometry type a distinct address to use as a key where no model object stands for the
// row. The type's integer value indexes kGroupKeys, so it must be 0, 1 or 2; for example the type
// with value 1 yields &kGroupKeys[1]. Headers, add-feature buttons and gaps sit in separate
// collections, so they can share one address for the same type.
const void* groupKey(TemplateGeometryType type)
{
    return &kGroupKeys[static_cast<int>(type)];
}

// Height in pixels of the blank widget that closes each geometry group.
constexpr int kGroupEndGap = 8;
// Left indent of a group's add-feature button, deeper than the header's 8.
constexpr int kAddFeatureIndent = 16;

// Menu values that both build the entries and are compared in the choice handlers.
const QString kDuplicate = QStringLiteral("duplicate");
const QString kDelete = QStringLiteral("delete");

} // namespace

// ---- PlainTreeItem ----

PlainTreeItem::PlainTreeItem(QWidget* overlayHost, QWidget* parent) : TapArea(parent), overlayHost_(overlayHost)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(6);
    label_ = new ElidedLabel(QString(), this);
    // The Ignored horizontal policy lets the label shrink below its text width, so the ElidedLabel
    // cuts with an ellipsis rather than widening the row.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(label_, 1);
    trailing_ = new IconView(Icon::chevronRight, 22, this);
    trailing_->setForegroundRole(text_role::muted);
    // The trailing icon starts hidden and appears only once setTrailing is given an icon.
    trailing_->hide();
    layout->addWidget(trailing_);
    setOnSecondaryPress([this](const QPoint& at) { showMenu(at); });
}

void PlainTreeItem::setContent(const QString& label, bool selected, int indent, bool bold)
{
    selected_ = selected;
    indent_ = indent;
    label_->setText(label);
    // Bold wins over the selected weight: a header is bold, a selected row demi-bold, any other
    // row normal.
    label_->setFontStyle(13, bold ? QFont::Bold : (selected ? QFont::DemiBold : QFont::Normal));
    // The indent is applied as the layout's left margin; the right margin of 8 repeats the
    // constructor's.
    layout()->setContentsMargins(indent, 0, 8, 0);
    // Repaints so the selected tint follows the new state.
    update();
}

void PlainTreeItem::setTrailing(std::optional<Icon> icon)
{
    if (icon)
        trailing_->setIcon(*icon);
    trailing_->setVisible(icon.has_value());
}

void PlainTreeItem::setMenu(std::vector<TreeMenuEntry> entries, std::function<void(const QString&)> onChosen)
{
    menu_ = std::move(entries);
    onChosen_ = std::move(onChosen);
}

QString PlainTreeItem::label() const
{
    return label_->text();
}

std::optional<Icon> PlainTreeItem::trailing() const
{
    // isVisibleTo checks the icon's own shown state relative to this row, so the answer holds even
    // while the row itself is hidden.
    if (!trailing_->isVisibleTo(this))
        return std::nullopt;
    return trailing_->icon();
}

QWidget* PlainTreeItem::trailingWidget() const
{
    return trailing_;
}

MenuPanel* PlainTreeItem::openMenu() const
{
    // openMenu_ is a QPointer, cleared once the menu is deleted after closing; a menu still alive
    // but closed also reports none.
    return openMenu_ && openMenu_->isOpen() ? openMenu_.data() : nullptr;
}

void PlainTreeItem::showMenu(const QPoint& globalPos)
{
    if (menu_.empty())
        return;
    // The menu floats over the whole screen and is owned by it, not by the row: choosing an
    // entry rebuilds the tree, which may remove this row while the choice is handled.
    QWidget* screen = overlayHost_ ? overlayHost_.data() : window();
    auto* menu = new MenuPanel(screen);
    // Pairs each added entry with its value, so the chosen-entry signal can be turned back into
    // the value passed to onChosen; dividers get no pair.
    std::vector<std::pair<MenuEntry*, QString>> values;
    for (const TreeMenuEntry& entry : menu_) {
        if (entry.isDivider())
            menu->addDivider();
        else
            values.emplace_back(menu->addEntry(entry.label), entry.value);
    }
    // The handler is copied into the lambda rather than read through this, so it still runs after
    // the row is gone.
    const auto onChosen = onChosen_;
    // The menu is the connection's context, so the lambda lives and dies with the menu rather than
    // with the row.
    connect(menu, &MenuPanel::entryChosen, menu, [onChosen, values](MenuEntry* chosen) {
        for (const auto& [entry, value] : values)
            if (entry == chosen && onChosen)
                onChosen(value);
    });
    // Closing, by a choice or a dismissal, schedules the menu's deletion; each secondary press
    // builds a fresh menu.
    connect(menu, &MenuPanel::closed, menu, &QObject::deleteLater);
    openMenu_ = menu;
    // The pointer's global position is mapped into the host's coordinates, where the menu is
    // placed.
    menu->openAt(screen->mapFromGlobal(globalPos));
}

void PlainTreeItem::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    QPainter painter(this);
    // Selected wins over hover; a row that is neither paints nothing and lets its parent show
    // through.
    if (selected_)
        painter.fillRect(rect(), theme.scheme.secondaryContainer);
    else if (underMouse())
        painter.fillRect(rect(), theme.hoverColor);
}

// ---- ExplorerFieldList ----

ExplorerFieldList::ExplorerFieldList(FormloomController& controller, QWidget* overlayHost, QWidget* parent)
    : ReorderableColumn(parent), controller_(controller), overlayHost_(overlayHost)
{
    // The reorder reads section_ when it fires, so it follows the section set by the latest
    // setFields.
    setOnReorder([this](int oldIndex, int newIndex) { controller_.reorderFields(section_, oldIndex, newIndex); });
}

void ExplorerFieldList::setFields(const TemplateSectionPtr& section, const std::vector<TemplateFieldPtr>& fields,
                                  int selected, int indent)
{
    section_ = section;
    // Opens the keyed pass; rows are taken by field pointer, so a field kept across a rebuild
    // keeps its row widget.
    rows_.begin();
    QList<QPair<QWidget*, QWidget*>> rows;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TemplateFieldPtr& field = fields[i];
        PlainTreeItem* row = rows_.take(field.get(), [this] { return new PlainTreeItem(overlayHost_, this); });
        // Only the row at index `selected` is marked; an index outside the list marks none.
        row->setContent(field->label, static_cast<int>(i) == selected, indent);
        row->setTrailing(Icon::dragLines);
        row->setOnTap([this, section, field] { controller_.selectField(section, field); });
        row->setMenu({TreeMenuEntry::item(kDuplicate, QStringLiteral("Duplicate")), TreeMenuEntry::divider(),
                      TreeMenuEntry::item(kDelete, QStringLiteral("Delete"))},
                     [this, section, field](const QString& value) {
                         // The field is selected first because duplicate and delete act on the
                         // controller's selection.
                         controller_.selectField(section, field);
                         if (value == kDuplicate)
                             controller_.duplicateSelection();
                         else if (value == kDelete)
                             controller_.deleteSelection();
                     });
        // Each row is handed over together with its drag-lines icon widget, the handle by which it
        // is reordered.
        rows.append({row, row->trailingWidget()});
    }
    setRows(rows);
    rows_.end(parentWidget());
}

// ---- ExplorerButtonRow ----

ExplorerButtonRow::ExplorerButtonRow(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new AppButton(QString(), Icon::plus, AppButton::Style::text, this);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        // Copied first: the action may rebuild the tree that holds this row.
        const auto onClick = onClick_;
        if (onClick)
            onClick();
    });
    layout->addWidget(button_);
    layout->addStretch(1);
}

void ExplorerButtonRow::setContent(const QString& text, int indent, std::function<void()> onClick)
{
    button_->setText(text);
    // The new text changes the button's size hint, so the layout is told to measure again.
    button_->updateGeometry();
    layout()->setContentsMargins(indent, 0, 0, 0);
    onClick_ = std::move(onClick);
}

// ---- TemplateExplorer ----

TemplateExplorer::TemplateExplorer(FormloomController& controller, AddFeatureHandler showAddFeatureDialog,
                                   QWidget* overlayHost, QWidget* parent)
    : BuilderPanel(QStringLiteral("Template Explorer"), nullptr, {}, parent), controller_(controller),
      showAddFeatureDialog_(std::move(showAddFeatureDialog)), overlayHost_(overlayHost)
{
    // Clicking the pane's empty space commits an edit in progress elsewhere, as rows do.
    setFocusPolicy(Qt::ClickFocus);
    addButton_ = new AppButton(QStringLiteral("Add feature"), Icon::plus, AppButton::Style::icon);
    // nullopt opens the dialog with no geometry type preset, unlike the group buttons made in
    // makeRow.
    connect(addButton_, &QAbstractButton::clicked, this, [this] { showAddFeatureDialog_(std::nullopt); });
    setHeaderControls({addButton_});

    stack_ = new QStackedWidget();
    noTemplate_ = new QLabel(QStringLiteral("No template loaded"), stack_);
    noTemplate_->setAlignment(Qt::AlignCenter);
    noTemplate_->setForegroundRole(text_role::muted);
    stack_->addWidget(noTemplate_);

    auto* content = new QWidget(stack_);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // The template row sits above the scroll area, so it stays in place while the tree scrolls.
    templateRow_ = new PlainTreeItem(overlayHost_, content);
    templateRow_->setOnTap([this] {
        // Tapping the template row reselects the active feature; with none active, the tap does
        // nothing.
        if (const TemplateFeaturePtr active = controller_.activeFeature())
            controller_.selectFeature(active);
    });
    templateRow_->setMenu({TreeMenuEntry::item(QStringLiteral("add_feature"), QStringLiteral("Add Feature"))},
                          [this](const QString&) { showAddFeatureDialog_(std::nullopt); });
    contentLayout->addWidget(templateRow_);
    contentLayout->addWidget(new Divider(Qt::Horizontal, 1, 0, 0, content));

    scroll_ = new QScrollArea(content);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    applyDesktopScrollBehavior(scroll_);
    auto* tree = new QWidget(scroll_);
    treeLayout_ = new QVBoxLayout(tree);
    treeLayout_->setContentsMargins(0, 4, 0, 8);
    treeLayout_->setSpacing(0);
    scroll_->setWidget(tree);
    // Neither the viewport nor the tree fills its background, so the panel's own background shows
    // through.
    scroll_->viewport()->setAutoFillBackground(false);
    tree->setAutoFillBackground(false);
    contentLayout->addWidget(scroll_, 1);
    stack_->addWidget(content);
    setBody(stack_);

    // The subscription is kept as a member so that notifications keep reaching refresh for the
    // pane's lifetime.
    subscription_ = controller_.addListener([this] { refresh(); });
    // The first refresh fills the pane without waiting for a notification.
    refresh();
}

void TemplateExplorer::refresh()
{
    const TemplateModelPtr& model = controller_.templateModel();
    addButton_->setVisible(model != nullptr);
    if (model == nullptr) {
        stack_->setCurrentWidget(noTemplate_);
    } else {
        // The template row is selected exactly when the controller's selection kind is the
        // template itself.
        templateRow_->setContent(model->title, controller_.selection().kind == SelectionKind::template_, 8);
        // Index 1 is the content page, added after noTemplate_ at index 0.
        stack_->setCurrentIndex(1);
    }
    rebuildTree();
}

void TemplateExplorer::rebuildTree()
{
    const std::vector<ExplorerRow> rows = model_.build(controller_);
    for (auto* keyed : {&headers_, &features_, &sections_})
        keyed->begin();
    fieldLists_.begin();
    addFeatureButtons_.begin();
    addFieldButtons_.begin();
    gaps_.begin();

    treeRows_.clear();
    for (const ExplorerRow& row : rows)
        treeRows_.push_back(makeRow(row));
    // Only the layout items are deleted; Qt's widget items do not delete the widgets they hold, so
    // reused rows survive and are re-added below in the new order.
    while (QLayoutItem* item = treeLayout_->takeAt(0))
        delete item;
    for (QWidget* widget : treeRows_) {
        treeLayout_->addWidget(widget);
        // A widget created under an already shown parent stays hidden until shown, so every row is
        // shown explicitly.
        widget->show();
    }
    // The trailing stretch keeps the rows packed at the top when they are shorter than the
    // viewport.
    treeLayout_->addStretch(1);

    for (auto* keyed : {&headers_, &features_, &sections_})
        keyed->end(this);
    fieldLists_.end(this);
    addFeatureButtons_.end(this);
    addFieldButtons_.end(this);
    gaps_.end(this);
}

QWidget* TemplateExplorer::makeRow(const ExplorerRow& row)
{
    QWidget* tree = treeLayout_->parentWidget();
    auto treeItem = [this, tree] { return new PlainTreeItem(overlayHost_, tree); };
    switch (row.kind) {
    case ExplorerRow::Kind::groupHeader: {
        PlainTreeItem* item = headers_.take(groupKey(row.geometryType), treeItem);
        item->setContent(row.label, false, 8, true);
        const TemplateGeometryType type = row.geometryType;
        // The header of an empty group gets an empty tap action, so tapping it does nothing.
        if (row.hasFeatures) {
            item->setOnTap([this, type] {
                model_.toggleGroup(type);
                // Expansion lives in the explorer model, not the controller, so no notification
                // follows and the pane refreshes itself.
                refresh();
            });
        } else {
            item->setOnTap({});
        }
        return item;
    }
    case ExplorerRow::Kind::addFeature: {
        ExplorerButtonRow* button =
            addFeatureButtons_.take(groupKey(row.geometryType), [tree] { return new ExplorerButtonRow(tree); });
        const TemplateGeometryType type = row.geometryType;
        button->setContent(row.label, kAddFeatureIndent, [this, type] { showAddFeatureDialog_(type); });
        return button;
    }
    case ExplorerRow::Kind::addField: {
        // Under an empty section the button selects the section first; elsewhere it adds
        // where the controller puts new fields.
        const TemplateSectionPtr section = row.section;
        // An add-field row has no object of its own: under a section it is keyed by the section,
        // otherwise by the active feature, so its key stays the same between rebuilds.
        const void* key = section != nullptr ? static_cast<const void*>(section.get())
                                             : static_cast<const void*>(controller_.activeFeature().get());
        ExplorerButtonRow* button = addFieldButtons_.take(key, [tree] { return new ExplorerButtonRow(tree); });
        button->setContent(row.label, row.indent, [this, section] {
            if (section != nullptr)
                controller_.selectSection(section);
            controller_.addField();
        });
        return button;
    }
    case ExplorerRow::Kind::feature: {
        PlainTreeItem* item = features_.take(row.feature.get(), treeItem);
        item->setContent(row.label, row.selected, row.indent);
        // The chevron points down while the feature is expanded and right while it is collapsed.
        item->setTrailing(row.expanded ? Icon::chevronDown : Icon::chevronRight);
        const TemplateFeaturePtr feature = row.feature;
        item->setOnTap([this, feature] {
            model_.selectAndToggleFeature(controller_, feature);
            refresh();
        });
        item->setMenu({TreeMenuEntry::item(kDuplicate, QStringLiteral("Duplicate")),
                       TreeMenuEntry::item(kDelete, QStringLiteral("Delete"))},
                      [this, feature](const QString& value) { chooseForFeature(feature, value); });
        return item;
    }
    case ExplorerRow::Kind::section: {
        PlainTreeItem* item = sections_.take(row.section.get(), treeItem);
        item->setContent(row.label, row.selected, row.indent);
        const TemplateSectionPtr section = row.section;
        item->setOnTap([this, section] {
            controller_.selectSection(section);
            model_.toggleSection(section);
            refresh();
        });
        // The toggle entry's label is fixed when the menu is built, so it reads Collapse for an
        // expanded section and Expand otherwise.
        item->setMenu({TreeMenuEntry::item(QStringLiteral("add_field"), QStringLiteral("Add Field")),
                       TreeMenuEntry::item(kDuplicate, QStringLiteral("Duplicate")), TreeMenuEntry::divider(),
                       TreeMenuEntry::item(QStringLiteral("move_up"), QStringLiteral("Move Up")),
                       TreeMenuEntry::item(QStringLiteral("move_down"), QStringLiteral("Move Down")),
                       TreeMenuEntry::divider(),
                       TreeMenuEntry::item(QStringLiteral("toggle"),
                                           row.expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand")),
                       TreeMenuEntry::item(kDelete, QStringLiteral("Delete"))},
                      [this, section](const QString& value) { chooseForSection(section, value); });
        return item;
    }
    case ExplorerRow::Kind::fieldList: {
        ExplorerFieldList* list = fieldLists_.take(
            row.section.get(), [this, tree] { return new ExplorerFieldList(controller_, overlayHost_, tree); });
        list->setFields(row.section, row.fields, row.selectedField, row.indent);
        return list;
    }
    case ExplorerRow::Kind::groupEnd:
        // The gap holds no state, so the gap made once for each geometry type is reused on every
        // rebuild.
        return gaps_.take(groupKey(row.geometryType), [tree] {
            auto* gap = new QWidget(tree);
            gap->setFixedHeight(kGroupEndGap);
            return gap;
        });
    }
    // Reached only for a kind the switch does not list.
    return nullptr;
}

void TemplateExplorer::chooseForFeature(const TemplateFeaturePtr& feature, const QString& value)
{
    // Selecting first makes the controller's selection-based duplicate and delete act on this
    // feature.
    controller_.selectFeature(feature);
    if (value == kDuplicate) {
        controller_.duplicateSelection();
    } else if (value == kDelete) {
        // The explorer model is told to forget the feature before the controller deletes it.
        model_.forgetFeature(*feature);
        controller_.deleteSelection();
    }
}

void TemplateExplorer::chooseForSection(const TemplateSectionPtr& section, const QString& value)
{
    controller_.selectSection(section);
    // A value not listed below does nothing beyond the selection made above.
    if (value == QStringLiteral("add_field")) {
        controller_.addField();
    } else if (value == kDuplicate) {
        controller_.duplicateSelection();
    } else if (value == kDelete) {
        controller_.deleteSelection();
    } else if (value == QStringLiteral("move_up")) {
        controller_.moveSelectionUp();
    } else if (value == QStringLiteral("move_down")) {
        controller_.moveSelectionDown();
    } else if (value == QStringLiteral("toggle")) {
        // Toggling changes only the explorer's expansion, so the pane refreshes itself, as a
        // header tap does.
        model_.toggleSection(section);
        refresh();
    }
}

std::vector<QWidget*> TemplateExplorer::treeRows() const
{
    return treeRows_;
}

bool TemplateExplorer::showsNoTemplate() const
{
    return stack_->currentWidget() == noTemplate_;
}

} // namespace formloom
