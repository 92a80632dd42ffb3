/*
 * Builds the layer panel: a header with a title and a count, a placeholder label for when there
 * are no layers, and a scroll area holding a ReorderableColumn of LayerPanelRow widgets. setLayers
 * matches the rows to the list the screen passes in, reusing rows by layer serial, and replaces
 * the column's rows only when the set or order has changed. Rows made in makeRow pass their check
 * box, text clicks and menu button on to the panel's callbacks, using the serial the row shows
 * when the user acts. openLayerMenu builds a new MenuPanel over the screen each time and deletes
 * any earlier one. Each menu entry reports its value together with the serial read when the menu
 * opened.
 */
#include "screens/data_viewer/panels/layer_panel.h"

#include "app/app_theme.h"
#include "screens/data_viewer/panels/layer_panel_row.h"
#include "screens/data_viewer/panels/panel_colors.h"
#include "widgets/desktop_scroll_behavior.h"
#include "widgets/fonts.h"
#include "widgets/icons.h"
#include "widgets/menu_panel.h"
#include "widgets/reorderable_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace formloom {

namespace {

// Puts the opacity into the WindowText palette colour, so only the white text fades and the widget
// itself does not.
QLabel* whiteLabel(const QString& text, double size, QFont::Weight weight, double opacity, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    setLogicalPixelSize(font, size);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, withOpacity(Qt::white, opacity));
    label->setPalette(palette);
    return label;
}

// A null value marks a divider; the text and icon of such an item are ignored.
struct MenuItem {
    const char* value;
    const char* text;
    Icon icon;
};

} // namespace

// Must hold the same values, in the same order, as the non-divider items in openLayerMenu. The
// static list is built on the first call only.
const QStringList& LayerPanel::layerMenuValues()
{
    static const QStringList values = {QStringLiteral("visibility"), QStringLiteral("zoom"),   QStringLiteral("info"),
                                       QStringLiteral("properties"), QStringLiteral("rename"), QStringLiteral("export"),
                                       QStringLiteral("remove")};
    return values;
}

// The panel starts in its empty state: the placeholder shows and the scroll area stays hidden
// until setLayers passes a layer.
LayerPanel::LayerPanel(QWidget* screen, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), screen_(screen), callbacks_(std::move(callbacks))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->addWidget(whiteLabel(QStringLiteral("Layers"), 17, QFont::Bold, 1.0, this));
    header->addStretch(1);
    count_ = whiteLabel(QStringLiteral("0"), 11, QFont::Normal, 0.54, this);
    header->addWidget(count_);
    layout->addLayout(header);

    empty_ = whiteLabel(QStringLiteral("No KVX layers loaded."), 11.5, QFont::Normal, 0.38, this);
    empty_->setAlignment(Qt::AlignCenter);
    layout->addWidget(empty_, 1);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    // The column gets no parent here; holderLayout reparents it into holder, and the scroll area
    // takes holder over.
    column_ = new ReorderableColumn();
    column_->setAutoFillBackground(false);
    // The panel does not reorder rows_ itself. rows_ follows the column again only once setLayers
    // runs with the new order.
    column_->setOnReorder([this](int oldIndex, int newIndex) {
        if (callbacks_.onReorder)
            callbacks_.onReorder(oldIndex, newIndex);
    });
    auto* holder = new QWidget();
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(column_);
    // The stretch keeps the rows packed at the top when they are shorter than the viewport.
    holderLayout->addStretch(1);
    scroll_->setWidget(holder);
    // The panel's own colour shows through (a scroll area's content paints the theme's).
    holder->setAutoFillBackground(false);
    applyDesktopScrollBehavior(scroll_);
    layout->addWidget(scroll_, 1);
    scroll_->hide();
}

// Each layer takes the first unused row with the same serial, or a new row if there is none, and
// each row is refreshed with its layer and selection. Example: with rows for serials 3, 5 and 8
// and layers 5 and 3, rows becomes [5, 3] and unused becomes [8]. Because that list differs from
// rows_, the column is reset to [5, 3] and row 8 is deleted.
void LayerPanel::setLayers(std::span<const MapLayerSource> layers, const MapLayerSource* selected)
{
    const std::uint64_t selectedSerial = selected != nullptr ? selected->serial() : 0;
    std::vector<LayerPanelRow*> rows;
    rows.reserve(layers.size());
    // A working copy from which matched rows are removed, so two layers with the same serial claim
    // two different rows.
    std::vector<LayerPanelRow*> unused = rows_;
    for (const MapLayerSource& layer : layers) {
        auto it = std::find_if(unused.begin(), unused.end(),
                               [&](LayerPanelRow* row) { return row->layerSerial() == layer.serial(); });
        LayerPanelRow* row = nullptr;
        if (it != unused.end()) {
            row = *it;
            unused.erase(it);
        } else {
            row = makeRow();
        }
        row->showLayer(layer, selectedSerial != 0 && layer.serial() == selectedSerial);
        rows.push_back(row);
    }
    // If the same rows come back in the same order, the column is not touched, so a press or drag
    // in progress survives the refresh.
    if (rows != rows_) {
        QList<QPair<QWidget*, QWidget*>> pairs;
        for (LayerPanelRow* row : rows)
            pairs.append(QPair<QWidget*, QWidget*>(row, row));
        column_->setRows(pairs);
        // deleteLater defers destruction to the event loop, so a row whose own action led to this
        // call is not destroyed while that call is still running.
        for (LayerPanelRow* row : unused)
            row->deleteLater();
        rows_ = std::move(rows);
    }
    // The count and the empty/scroll switch are updated even when the rows stay the same.
    count_->setText(QString::number(layers.size()));
    empty_->setVisible(layers.empty());
    scroll_->setVisible(!layers.empty());
}

// The actions are set after construction because their lambdas capture the row pointer, which
// exists only once the row has been created.
LayerPanelRow* LayerPanel::makeRow()
{
    auto* row = new LayerPanelRow({}, column_);
    // Each action names the layer the row shows when the user acts.
    row->setActions({
        [this, row](bool visible) {
            if (callbacks_.onVisibilityChanged)
                callbacks_.onVisibilityChanged(row->layerSerial(), visible);
        },
        [this, row] {
            if (callbacks_.onLayerSelected)
                callbacks_.onLayerSelected(row->layerSerial());
        },
        [this, row] { openLayerMenu(row); },
    });
    return row;
}

// Any index outside the rows, negative ones included, gives null.
LayerPanelRow* LayerPanel::row(int index) const
{
    return index >= 0 && std::size_t(index) < rows_.size() ? rows_[std::size_t(index)] : nullptr;
}

int LayerPanel::rowCount() const
{
    return int(rows_.size());
}

// menu_ is a QPointer, so it reads as null once the menu has deleted itself. A menu that is still
// alive but closed also gives null.
MenuPanel* LayerPanel::openMenu() const
{
    return menu_ && menu_->isOpen() ? menu_.data() : nullptr;
}

QString LayerPanel::countText() const
{
    return count_->text();
}

// The serial and check box state are read once here. The entries act on that serial, and the first
// entry's text and icon follow the visibility at the moment of opening.
void LayerPanel::openLayerMenu(LayerPanelRow* row)
{
    // An earlier menu, open or closed, is scheduled for deletion before the new one replaces it in
    // menu_.
    if (menu_)
        menu_->deleteLater();
    const std::uint64_t serial = row->layerSerial();
    const bool visible = row->isLayerVisible();
    const MenuItem items[] = {
        {"visibility", visible ? "Hide Layer" : "Unhide Layer", visible ? Icon::visibilityOff : Icon::eye},
        {nullptr, nullptr, Icon::eye},
        {"zoom", "Zoom to Layer", Icon::fullscreen},
        {"info", "Layer Information", Icon::info},
        {"properties", "Layer Properties", Icon::tune},
        {"rename", "Rename Layer", Icon::fileEdit},
        {nullptr, nullptr, Icon::eye},
        {"export", "Export Layer", Icon::share},
        {"remove", "Remove Layer", Icon::trash},
    };
    // The menu is parented to the screen, not to the panel, so it can float over the whole screen.
    auto* menu = new MenuPanel(screen_);
    menu_ = menu;
    for (const MenuItem& item : items) {
        if (item.value == nullptr) {
            menu->addDivider();
            continue;
        }
        MenuEntry* entry = menu->addEntry(QString::fromUtf8(item.text), item.icon);
        // This value is the action string passed to onLayerAction; it comes from the same strings
        // as layerMenuValues.
        const QString value = QString::fromLatin1(item.value);
        connect(entry, &MenuEntry::chosen, this, [this, value, serial] {
            if (callbacks_.onLayerAction)
                callbacks_.onLayerAction(value, serial);
        });
    }
    // The menu deletes itself once it closes; menu_ then becomes null.
    connect(menu, &MenuPanel::closed, menu, &QObject::deleteLater);
    menu->setAnchor(row->menuButton());
    menu->openBelow(row->menuButton());
}

// The panel colour filled here shows through the scroll area's viewport, the holder and the
// column, none of which fill their own background.
void LayerPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(panel_colors::kPanel));
}

} // namespace formloom
