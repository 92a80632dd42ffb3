#pragma once
// The designer's left pane, "Template Explorer": a tree of the loaded template with its
// features grouped by geometry type, the active feature's sections and their fields. Rows
// select their items through the controller, right-click menus run the controller's edit
// operations on them (selecting the row's item first), and drag handles reorder the fields
// of a section. The pane keeps only which groups, features and sections are expanded; it
// rebuilds from the controller on every notification and keeps the row widgets of the
// objects still shown, so a row being pressed survives a rebuild that a committed edit
// elsewhere caused.
#include "controllers/formloom_controller.h"
#include "controllers/template_explorer_model.h"
#include "widgets/icons.h"
#include "widgets/keyed_widgets.h"
#include "widgets/panel.h"
#include "widgets/reorderable_column.h"
#include "widgets/tap_area.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace formloom {

class AppButton;
class ElidedLabel;
class IconView;
class MenuPanel;

// One entry of a row's context menu: a value and a label, or a divider.
struct TreeMenuEntry {
    QString value;
    QString label;

    static TreeMenuEntry item(const QString& value, const QString& label) { return {value, label}; }
    static TreeMenuEntry divider() { return {}; }
    bool isDivider() const { return value.isEmpty(); }
};

// One row of the tree, 34 high: the indent, the label (cut with an ellipsis when too long,
// semi-bold while selected) and an optional trailing icon. A selected row is tinted. A click
// runs the tap action; a secondary press opens the row's menu at the pointer, floating over
// the row's overlay host.
class PlainTreeItem : public TapArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    // A row whose menu floats over `overlayHost`, or over the row's window without one.
    explicit PlainTreeItem(QWidget* overlayHost, QWidget* parent = nullptr);

    // Shows `label` at `indent`, selected or not; `bold` for a group header.
    void setContent(const QString& label, bool selected, int indent, bool bold = false);
    // The trailing icon, or none.
    void setTrailing(std::optional<Icon> icon);
    // Runs with the chosen entry's value when a menu entry is chosen; dismissing does nothing.
    void setMenu(std::vector<TreeMenuEntry> entries, std::function<void(const QString&)> onChosen);

    // The whole label, before any cut.
    QString label() const;
    // Whether the row shows its selected look.
    bool isSelected() const { return selected_; }
    // The space before the label, in logical pixels.
    int indent() const { return indent_; }
    // The trailing icon shown, if any (the drag handle of a field row).
    std::optional<Icon> trailing() const;
    // The widget of the trailing icon (a field row's drag handle).
    QWidget* trailingWidget() const;
    // The entries of the row's menu, in order.
    const std::vector<TreeMenuEntry>& menuEntries() const { return menu_; }
    // The menu open now for this row, if any.
    MenuPanel* openMenu() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showMenu(const QPoint& globalPos);

    QPointer<QWidget> overlayHost_;
    bool selected_ = false;
    int indent_ = 0;
    ElidedLabel* label_;
    IconView* trailing_;
    std::vector<TreeMenuEntry> menu_;
    std::function<void(const QString&)> onChosen_;
    QPointer<MenuPanel> openMenu_;
};

// The field rows of one section, reorderable by their handles within the section.
class ExplorerFieldList : public ReorderableColumn {
    Q_OBJECT
public:
    // The field rows of `controller`'s sections, their menus floating over `overlayHost`.
    ExplorerFieldList(FormloomController& controller, QWidget* overlayHost, QWidget* parent = nullptr);

    // Shows the section's fields at `indent`, marking the selected one.
    void setFields(const TemplateSectionPtr& section, const std::vector<TemplateFieldPtr>& fields, int selected,
                   int indent);
    // The rows, in order.
    std::vector<PlainTreeItem*> fieldRows() const { return rows_.widgets(); }
    // The section whose fields are listed.
    const TemplateSectionPtr& section() const { return section_; }

private:
    FormloomController& controller_;
    QPointer<QWidget> overlayHost_;
    TemplateSectionPtr section_;
    KeyedWidgets<PlainTreeItem> rows_;
};

// A text button with a plus sign, set in from the left like the rows around it.
class ExplorerButtonRow : public QWidget {
    Q_OBJECT
public:
    explicit ExplorerButtonRow(QWidget* parent = nullptr);

    // Shows `text` at `indent`; a click runs `onClick`.
    void setContent(const QString& text, int indent, std::function<void()> onClick);
    // The button itself.
    AppButton* button() const { return button_; }

private:
    AppButton* button_;
    std::function<void()> onClick_;
};

// The "Template Explorer" pane.
class TemplateExplorer : public BuilderPanel {
    Q_OBJECT
public:
    // Opens the add-feature dialog, preset to a geometry type or not.
    using AddFeatureHandler = std::function<void(std::optional<TemplateGeometryType>)>;

    // The pane over `controller`; its rows' menus float over `overlayHost` (the screen), or
    // over the window without one.
    TemplateExplorer(FormloomController& controller, AddFeatureHandler showAddFeatureDialog,
                     QWidget* overlayHost = nullptr, QWidget* parent = nullptr);

    // Shows the controller's state under the explorer's expansion; runs on every notification.
    void refresh();

    // The template row (hidden while no template is loaded).
    PlainTreeItem* templateRow() const { return templateRow_; }
    // The rows below the template row, in order (headers, features, sections, field lists,
    // buttons).
    std::vector<QWidget*> treeRows() const;
    // The header's "Add feature" button (hidden while no template is loaded).
    AppButton* addFeatureButton() const { return addButton_; }
    // Whether the pane shows "No template loaded".
    bool showsNoTemplate() const;

private:
    void rebuildTree();
    QWidget* makeRow(const ExplorerRow& row);
    void chooseForFeature(const TemplateFeaturePtr& feature, const QString& value);
    void chooseForSection(const TemplateSectionPtr& section, const QString& value);

    FormloomController& controller_;
    AddFeatureHandler showAddFeatureDialog_;
    QPointer<QWidget> overlayHost_;
    ChangeNotifier::Subscription subscription_;
    TemplateExplorerModel model_;
    AppButton* addButton_;
    QStackedWidget* stack_;
    QLabel* noTemplate_;
    PlainTreeItem* templateRow_;
    QScrollArea* scroll_;
    QVBoxLayout* treeLayout_;
    KeyedWidgets<PlainTreeItem> headers_;
    KeyedWidgets<PlainTreeItem> features_;
    KeyedWidgets<PlainTreeItem> sections_;
    KeyedWidgets<ExplorerFieldList> fieldLists_;
    KeyedWidgets<ExplorerButtonRow> addFeatureButtons_;
    KeyedWidgets<ExplorerButtonRow> addFieldButtons_;
    KeyedWidgets<QWidget> gaps_;
    std::vector<QWidget*> treeRows_;
};

} // namespace formloom
