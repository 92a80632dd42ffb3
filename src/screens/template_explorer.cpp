/*
 * Builds the designer's template explorer: a header with an add button, a "No template loaded"
 * page, and a scrolling tree of geometry groups, features, sections and their field lists.
 * TemplateExplorer listens to the controller and, on every change, asks model_ for a flat list of
 * ExplorerRow values, then turns each into a widget through makeRow and lays them out in order.
 * Row widgets are kept in keyed sets bracketed by begin and end calls around each rebuild, so each
 * take looks up a widget by key and only calls its factory when none is kept. PlainTreeItem is the
 * clickable row with an optional trailing icon and a context menu; ExplorerFieldList shows a
 * section's fields as drag-reorderable rows.
 */
#include "screens/template_explorer.h"

#include "app/app_theme.h"
#include "widgets/action_button.h"
#include "widgets/elided_label.h"
#include "widgets/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScroller>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace formloom {

namespace {

// Stable keys for the rows that belong to a geometry group rather than to a model object.
constexpr int kGroupKeys[3] = {0, 1, 2};

// Group rows have no model object to key them, so the address of one element of kGroupKeys stands
// in; a type whose value is 1 gets &kGroupKeys[1]. The type's integer value must lie in 0..2 to
// stay inside the array.
const void* groupKey(TemplateGeometryType type)
{
    return &kGroupKeys[static_cast<int>(type)];
}

constexpr int kGroupEndGap = 8;

// Menu values shared by the row menus and the handlers that compare against them, so both sides
// match.
const QString kDuplicate = QStringLiteral("duplicate");
const QString kDelete = QStringLiteral("delete");

} // namespace

// ---- PlainTreeItem ----

PlainTreeItem::PlainTreeItem(QWidget* parent) : TapArea(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(6);
    label_ = new ElidedLabel(QString(), this);
    // Ignored width lets a long label be cut by the elided label instead of widening the row.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(label_, 1);
    trailing_ = new IconView(DesignerIcon::chevronRight, 22, this);
    trailing_->setForegroundRole(QPalette::PlaceholderText);
    // Hidden until setTrailing gives it an icon.
    trailing_->hide();
    layout->addWidget(trailing_);
    // A secondary press opens the row's menu at the global position it reports.
    setOnSecondaryPress([this](const QPoint& at) { showMenu(at); });
}

void PlainTreeItem::setContent(const QString& label, bool selected, int indent, bool bold)
{
    selected_ = selected;
    indent_ = indent;
    label_->setText(label);
    // Bold wins over selection; a selected row that is not bold gets DemiBold, any other row
    // Normal.
    label_->setFontStyle(13, bold ? QFont::Bold : (selected ? QFont::DemiBold : QFont::Normal));
    // The indent is the left layout margin, so nested rows shift their label right.
    layout()->setContentsMargins(indent, 0, 8, 0);
    // Repaints so the selection fill drawn in paintEvent follows the new state.
    update();
}

void PlainTreeItem::setTrailing(std::optional<DesignerIcon> icon)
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

std::optional<DesignerIcon> PlainTreeItem::trailing() const
{
    // isVisibleTo(this) rather than isVisible, so the answer reflects setTrailing even while the
    // row itself is hidden.
    if (!trailing_->isVisibleTo(this))
        return std::nullopt;
    return trailing_->icon();
}

QWidget* PlainTreeItem::trailingWidget() const
{
    return trailing_;
}

void PlainTreeItem::showMenu(const QPoint& globalPos)
{
    // Rows without menu entries ignore the secondary press.
    if (menu_.empty())
        return;
    // The menu belongs to the window, not to the row: choosing an entry rebuilds the tree,
    // which may remove this row while the choice is still being handled.
    auto* menu = new QMenu(window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const TreeMenuEntry& entry : menu_) {
        if (entry.isDivider()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.label);
        action->setData(entry.value);
    }
    // The handler is copied so the triggered slot never reaches back into this row, which may be
    // gone by then; the menu itself is the connection's context.
    const auto onChosen = onChosen_;
    connect(menu, &QMenu::triggered, menu, [onChosen](QAction* action) {
        if (onChosen)
            onChosen(action->data().toString());
    });
    openMenu_ = menu;
    menu->popup(globalPos);
}

void PlainTreeItem::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    QPainter painter(this);
    // Selection takes priority over hover; an unselected row not under the mouse paints nothing.
    if (selected_)
        painter.fillRect(rect(), theme.scheme.secondaryContainer);
    else if (underMouse())
        painter.fillRect(rect(), theme.hoverColor);
}

// ---- ExplorerFieldList ----

ExplorerFieldList::ExplorerFieldList(FormloomController& controller, QWidget* parent)
    : HandleDragList(parent), controller_(controller)
{
    // Reorders act on section_, the section from the last setFields call.
    setOnReorder([this](int oldIndex, int newIndex) { controller_.reorderFields(section_, oldIndex, newIndex); });
    setOnHandleClick([this](int index) {
        // The index is checked against the section's own field list before selecting.
        if (index >= 0 && index < static_cast<int>(section_->fields.size()))
            controller_.selectField(section_, section_->fields[index]);
    });
}

// `selected` is the index in `fields` of the selected field; any value outside the range marks no
// row.
void ExplorerFieldList::setFields(const TemplateSectionPtr& section, const std::vector<TemplateFieldPtr>& fields,
                                  int selected, int indent)
{
    section_ = section;
    rows_.begin();
    std::vector<std::pair<QWidget*, QWidget*>> rows;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TemplateFieldPtr& field = fields[i];
        // Each field's row is kept under the field's address, so a field keeps its row widget
        // across calls.
        PlainTreeItem* row = rows_.take(field.get(), [this] { return new PlainTreeItem(this); });
        row->setContent(field->label, static_cast<int>(i) == selected, indent);
        row->setTrailing(DesignerIcon::dragHandle);
        row->setOnTap([this, section, field] { controller_.selectField(section, field); });
        row->setMenu({TreeMenuEntry::item(kDuplicate, QStringLiteral("Duplicate")), TreeMenuEntry::divider(),
                      TreeMenuEntry::item(kDelete, QStringLiteral("Delete"))},
                     [this, section, field](const QString& value) {
                         // The field is selected first because duplicate and delete act on the
                         // controller's current selection.
                         controller_.selectField(section, field);
                         if (value == kDuplicate)
                             controller_.duplicateSelection();
                         else if (value == kDelete)
                             controller_.deleteSelection();
                     });
        // Each row is paired with its trailing widget, which carries the drag handle icon, for
        // setRows.
        rows.emplace_back(row, row->trailingWidget());
    }
    setRows(rows);
    rows_.end(parentWidget());
}

// ---- TemplateExplorer ----

TemplateExplorer::TemplateExplorer(FormloomController& controller, AddFeatureHandler showAddFeatureDialog,
                                   QWidget* parent)
    : QWidget(parent), controller_(controller), showAddFeatureDialog_(std::move(showAddFeatureDialog))
{
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* headerBar = new QWidget(this);
    headerBar->setFixedHeight(40);
    auto* headerLayout = new QHBoxLayout(headerBar);
    headerLayout->setContentsMargins(14, 0, 6, 0);
    auto* title = new QLabel(QStringLiteral("Template Explorer"), headerBar);
    QFont titleFont = title->font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    headerLayout->addWidget(title, 1);
    addButton_ = new IconButton(DesignerIcon::add, QStringLiteral("Add feature"), headerBar);
    // No geometry type is passed, so the add-feature dialog opens without a preset type.
    connect(addButton_, &QAbstractButton::clicked, this, [this] { showAddFeatureDialog_(std::nullopt); });
    headerLayout->addWidget(addButton_);
    layout->addWidget(headerBar);

    // Page order matters: noTemplate_ is index 0 and the tree content index 1, which refresh
    // selects by index.
    stack_ = new QStackedWidget(this);
    noTemplate_ = new QLabel(QStringLiteral("No template loaded"), stack_);
    noTemplate_->setAlignment(Qt::AlignCenter);
    noTemplate_->setForegroundRole(QPalette::PlaceholderText);
    stack_->addWidget(noTemplate_);

    auto* content = new QWidget(stack_);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    templateRow_ = new PlainTreeItem(content);
    templateRow_->setOnTap([this] {
        if (const TemplateFeaturePtr active = controller_.activeFeature())
            controller_.selectFeature(active);
    });
    templateRow_->setMenu({TreeMenuEntry::item(QStringLiteral("add_feature"), QStringLiteral("Add Feature"))},
                          [this](const QString&) { showAddFeatureDialog_(std::nullopt); });
    contentLayout->addWidget(templateRow_);
    auto* divider = new QWidget(content);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    divider->setBackgroundRole(QPalette::Midlight);
    contentLayout->addWidget(divider);

    scroll_ = new QScrollArea(content);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // Both scroll bars are off; scrolling is left to the wheel and to the touch gesture grabbed
    // below.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* tree = new QWidget(scroll_);
    treeLayout_ = new QVBoxLayout(tree);
    treeLayout_->setContentsMargins(0, 4, 0, 8);
    treeLayout_->setSpacing(0);
    scroll_->setWidget(tree);
    scroll_->viewport()->setAutoFillBackground(false);
    QScroller::grabGesture(scroll_->viewport(), QScroller::TouchGesture);
    tree->setAutoFillBackground(false);
    contentLayout->addWidget(scroll_, 1);
    stack_->addWidget(content);
    layout->addWidget(stack_, 1);

    // Every controller change rebuilds the explorer; the call below fills it once for the current
    // state.
    subscription_ = controller_.addListener([this] { refresh(); });
    refresh();
}

void TemplateExplorer::refresh()
{
    const TemplateModelPtr& model = controller_.templateModel();
    // The add button only makes sense with a template loaded.
    addButton_->setVisible(model != nullptr);
    if (model == nullptr) {
        stack_->setCurrentWidget(noTemplate_);
    } else {
        templateRow_->setContent(model->title, controller_.selection().kind == SelectionKind::template_, 8);
        // Index 1 is the tree content page added in the constructor.
        stack_->setCurrentIndex(1);
    }
    // Runs even without a model, so the tree is rebuilt from whatever model_ builds for the empty
    // controller.
    rebuildTree();
}

void TemplateExplorer::rebuildTree()
{
    // Every keyed set is opened before any row is made and closed only after layout, so makeRow
    // can take from all of them in any order.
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
    // takeAt removes layout items only; the row widgets stay owned by the tree and are re-added in
    // the new order.
    while (QLayoutItem* item = treeLayout_->takeAt(0))
        delete item;
    for (QWidget* widget : treeRows_) {
        treeLayout_->addWidget(widget);
        // Widgets created after the tree was shown stay hidden until shown explicitly.
        widget->show();
    }
    // The stretch keeps the rows packed at the top of the scroll area.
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
    auto treeItem = [tree] { return new PlainTreeItem(tree); };
    switch (row.kind) {
    case ExplorerRow::Kind::groupHeader: {
        PlainTreeItem* item = headers_.take(groupKey(row.geometryType), treeItem);
        item->setContent(row.label, false, 8, true);
        const TemplateGeometryType type = row.geometryType;
        // A group with no features gets an empty tap handler, so tapping it does nothing.
        if (row.hasFeatures) {
            item->setOnTap([this, type] {
                model_.toggleGroup(type);
                // Collapsing a group changes only model_, not the controller, so no listener fires
                // and the tree is refreshed here.
                refresh();
            });
        } else {
            item->setOnTap({});
        }
        return item;
    }
    case ExplorerRow::Kind::addFeature:
    case ExplorerRow::Kind::addField: {
        const bool forFeature = row.kind == ExplorerRow::Kind::addFeature;
        KeyedWidgets<ActionButton>& keyed = forFeature ? addFeatureButtons_ : addFieldButtons_;
        // Add-feature buttons are keyed by their group; add-field buttons by their section, or by
        // the active feature's address when the row has no section.
        const void* key = forFeature ? groupKey(row.geometryType)
                                     : (row.section != nullptr ? static_cast<const void*>(row.section.get())
                                                               : static_cast<const void*>(
                                                                     controller_.activeFeature().get()));
        ActionButton* button = keyed.take(key, [tree] {
            return new ActionButton(ActionButton::Look::text, DesignerIcon::add, QString(), tree);
        });
        button->setText(row.label);
        button->setLeadingInset(forFeature ? 20 : row.indent);
        // A reused button still carries the connection from the previous rebuild; dropping it
        // keeps one click from running several handlers.
        button->disconnect(this);
        if (forFeature) {
            const TemplateGeometryType type = row.geometryType;
            connect(button, &QAbstractButton::clicked, this, [this, type] { showAddFeatureDialog_(type); });
        } else {
            const TemplateSectionPtr section = row.section;
            connect(button, &QAbstractButton::clicked, this, [this, section] {
                // Selecting the section first makes addField put the field there; without a
                // section the field goes wherever the current selection points.
                if (section != nullptr)
                    controller_.selectSection(section);
                controller_.addField();
            });
        }
        return button;
    }
    case ExplorerRow::Kind::feature: {
        PlainTreeItem* item = features_.take(row.feature.get(), treeItem);
        item->setContent(row.label, row.selected, row.indent);
        // Chevron down marks an expanded feature, chevron right a collapsed one.
        item->setTrailing(row.expanded ? DesignerIcon::chevronDown : DesignerIcon::chevronRight);
        const TemplateFeaturePtr feature = row.feature;
        item->setOnTap([this, feature] {
            // model_ both selects the feature through the controller and flips its expansion;
            // refresh then redraws the tree with the new state.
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
        // Field lists are keyed by their section, like the section rows, but in a separate set, so
        // the shared key does not collide.
        ExplorerFieldList* list = fieldLists_.take(
            row.section.get(), [this, tree] { return new ExplorerFieldList(controller_, tree); });
        list->setFields(row.section, row.fields, row.selectedField, row.indent);
        return list;
    }
    case ExplorerRow::Kind::groupEnd:
        // Group ends reuse the group key in their own set, giving each group one fixed-height gap.
        return gaps_.take(groupKey(row.geometryType), [tree] {
            auto* gap = new QWidget(tree);
            gap->setFixedHeight(kGroupEndGap);
            return gap;
        });
    }
    // Reached only for a kind the switch does not handle; rebuildTree would then add a null
    // widget.
    return nullptr;
}

void TemplateExplorer::chooseForFeature(const TemplateFeaturePtr& feature, const QString& value)
{
    // Selecting the feature first makes duplicate and delete act on it.
    controller_.selectFeature(feature);
    if (value == kDuplicate) {
        controller_.duplicateSelection();
    } else if (value == kDelete) {
        // model_ drops the feature before the controller deletes it, while the reference is still
        // valid.
        model_.forgetFeature(*feature);
        controller_.deleteSelection();
    }
}

void TemplateExplorer::chooseForSection(const TemplateSectionPtr& section, const QString& value)
{
    // Every action below works on the controller's selection, so the section is selected before
    // any of them runs.
    controller_.selectSection(section);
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
        // Expanding or collapsing is view state in model_ only, so the tree is refreshed here
        // rather than through the controller listener.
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
    // True while the no-template page is shown, meaning the controller had no template model at
    // the last refresh.
    return stack_->currentWidget() == noTemplate_;
}

} // namespace formloom
