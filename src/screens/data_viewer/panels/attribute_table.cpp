/*
 * Builds the attribute panel: a bar with a painted title, search field and close button; a body
 * stacking a placeholder over a table view fed by an AttributePageModel; and a footer with the
 * range and page buttons. setInputs asks the shared AttributeTableModel for the clamped page,
 * forms a CacheKey from layer, search, page and selection, and calls buildRows only when that key
 * or the dropped flag says the rows are stale. User actions change no state here; they leave
 * through the Callbacks and return as a new setInputs. Hover over the body, seen by the event
 * filter, restyles the scroll bars.
 */
#include "screens/data_viewer/panels/attribute_table.h"

#include "app/app_theme.h"
#include "controllers/attribute_table_text.h"
#include "screens/data_viewer/panels/attribute_row_delegate.h"
#include "screens/data_viewer/panels/panel_colors.h"
#include "widgets/desktop_scroll_behavior.h"
#include "widgets/fonts.h"
#include "widgets/icons.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace formloom {

namespace {

// Cap for auto-sized columns in buildRows; the widest-text scan also stops once a column reaches
// it.
constexpr int kMaxColumnWidth = 220;

void paintWith(QWidget* widget, QRgb background)
{
    // Without autoFillBackground a plain QWidget would not paint the palette's Window colour.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(background));
    palette.setColor(QPalette::WindowText, Qt::white);
    widget->setPalette(palette);
}

QToolButton* barButton(Icon icon, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setStyleSheet(QString::fromLatin1(panel_colors::kIconButtonStyle));
    button->setToolTip(tooltip);
    button->setIcon(makeIcon(icon, withOpacity(Qt::white, 0.8), withOpacity(Qt::white, 0.25)));
    button->setIconSize(QSize(18, 18));
    return button;
}

// The scroll bars 6 thick with round ends; the thumb and track show only while the pointer
// is over the body (they keep their room either way, so the rows do not move).
QString scrollBarStyle(bool shown)
{
    const QString track = shown ? QStringLiteral("rgba(255,255,255,20)") : QStringLiteral("transparent");
    const QString thumb = shown ? QStringLiteral("rgba(255,255,255,110)") : QStringLiteral("transparent");
    // setHovered cuts the style sheet at the first "QScrollBar:vertical", so that rule must stay
    // first here and must not appear in the table's own style.
    return QStringLiteral(
               "QScrollBar:vertical { width: 6px; background: %1; border-radius: 3px; margin: 0; }"
               "QScrollBar:horizontal { height: 6px; background: %1; border-radius: 3px; margin: 0; }"
               "QScrollBar::handle { background: %2; border-radius: 3px; min-height: 24px; min-width: 24px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(track, thumb);
}

} // namespace

// "Attributes" in bold green and, with a layer, its name and count, cut with an ellipsis.
class AttributeTable::Title : public QWidget {
public:
    explicit Title(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Takes the bar's spare width yet may shrink to 40, where paintEvent elides the text.
        setMinimumWidth(40);
    }

    void setDetail(const QString& detail)
    {
        // Repaints only on a real change, since showHeader sets the detail on every setInputs.
        if (detail == detail_)
            return;
        detail_ = detail;
        update();
    }
    const QString& detail() const { return detail_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFont bold = logicalFont(this, 13, QFont::Bold);
        const QFont semiBold = logicalFont(this, 13, QFont::DemiBold);
        const QString head = QStringLiteral("Attributes");
        const QFontMetrics headMetrics(bold);
        const QString shownHead = headMetrics.elidedText(head, Qt::ElideRight, width());
        painter.setFont(bold);
        painter.setPen(QColor(panel_colors::kAccent));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownHead);
        // The detail is drawn only when the whole head fits, starting at the head's advance and
        // elided to the width left; e.g. width 300 and head advance 80 leave 220 for the detail.
        if (shownHead != head || detail_.isEmpty())
            return;
        const int x = headMetrics.horizontalAdvance(head);
        const QString rest = QFontMetrics(semiBold).elidedText(detail_, Qt::ElideRight, width() - x);
        painter.setFont(semiBold);
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, rest);
    }

private:
    QString detail_;
};

AttributeTable::AttributeTable(AttributeTableModel& model, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), model_(model), callbacks_(std::move(callbacks))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(50);
    paintWith(bar, panel_colors::kBar);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(14, 0, 8, 0);
    barLayout->setSpacing(10);
    title_ = new Title(bar);
    barLayout->addWidget(title_, 1);
    search_ = new QLineEdit(bar);
    search_->setFixedHeight(32);
    search_->setFixedWidth(260);
    search_->setPlaceholderText(QStringLiteral("Search attributes…"));
    search_->setFont(logicalFont(search_, 11));
    search_->addAction(makeIcon(Icon::search, withOpacity(Qt::white, 0.6), withOpacity(Qt::white, 0.3)),
                       QLineEdit::LeadingPosition);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: #1A201D; color: white; border: 1px solid #39413D;"
                                          " border-radius: 8px; padding: 0 8px; }"
                                          "QLineEdit:focus { border-color: #2E7D32; }"));
    // Only textEdited reports, so setText from setInputs never echoes back as a user edit; inputs_
    // is updated to match the field at once.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        inputs_.searchText = text;
        if (callbacks_.onSearchTextChanged)
            callbacks_.onSearchTextChanged(text);
    });
    barLayout->addWidget(search_);
    close_ = barButton(Icon::close, QStringLiteral("Close table"), bar);
    connect(close_, &QToolButton::clicked, this, [this] {
        if (callbacks_.onClose)
            callbacks_.onClose();
    });
    barLayout->addWidget(close_);
    // The bar's top border.
    auto* border = new QWidget(this);
    border->setFixedHeight(1);
    paintWith(border, panel_colors::kBorder);
    layout->addWidget(border);
    layout->addWidget(bar);

    body_ = new QWidget(this);
    paintWith(body_, panel_colors::kPanel);
    // WA_Hover plus the event filter let setHovered follow the pointer over the whole body,
    // placeholder or table.
    body_->setAttribute(Qt::WA_Hover);
    body_->installEventFilter(this);
    // Placeholder first, table second; buildRows switches between them by widget.
    auto* stack = new QStackedLayout(body_);
    placeholder_ = new QLabel(body_);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setFont(logicalFont(placeholder_, 12));
    QPalette placeholderPalette = placeholder_->palette();
    placeholderPalette.setColor(QPalette::WindowText, withOpacity(Qt::white, 0.54));
    placeholder_->setPalette(placeholderPalette);
    stack->addWidget(placeholder_);

    rows_ = new AttributePageModel(this);
    table_ = new QTableView(body_);
    table_->setModel(rows_);
    table_->setItemDelegate(new AttributeRowDelegate(table_));
    table_->setFrameShape(QFrame::NoFrame);
    // No view selection: the selected row shows through the model's check, tint and bold id,
    // driven by the selected serial.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setShowGrid(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(32);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->horizontalHeader()->setFixedHeight(36);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Drag-scrolling as every scrollable view has it, with the table's own scroll bars.
    applyDesktopScrollBehavior(table_);
    // Always shown, so the viewport's size never changes with the content and hovering only
    // changes colours.
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setStyleSheet(QStringLiteral("QTableView { background: #1A201D; color: white; border: none; }"
                                         "QTableView::item { padding: 0 10px; border-bottom: 1px solid #262D29; }"
                                         "QHeaderView { background: #1B2329; }"
                                         "QHeaderView::section { background: #1B2329; color: white; border: none;"
                                         " padding: 0 10px; font-weight: 600; }") +
                          scrollBarStyle(false));
    table_->viewport()->setAttribute(Qt::WA_Hover);
    // Clicks on any column, the check column included, go through selectRow.
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) { selectRow(index.row()); });
    stack->addWidget(table_);
    layout->addWidget(body_, 1);

    footer_ = new QWidget(this);
    footer_->setFixedHeight(34);
    paintWith(footer_, panel_colors::kBar);
    auto* footerLayout = new QHBoxLayout(footer_);
    footerLayout->setContentsMargins(14, 0, 8, 0);
    footerLayout->setSpacing(6);
    range_ = new QLabel(footer_);
    range_->setFont(logicalFont(range_, 11));
    footerLayout->addWidget(range_);
    footerLayout->addStretch(1);
    previous_ = barButton(Icon::chevronLeft, QStringLiteral("Previous page"), footer_);
    pageText_ = new QLabel(footer_);
    pageText_->setFont(logicalFont(pageText_, 11));
    next_ = barButton(Icon::chevronRight, QStringLiteral("Next page"), footer_);
    // The buttons only ask; the page shown changes when the screen calls setInputs with the new
    // page.
    connect(previous_, &QToolButton::clicked, this, [this] {
        if (page_.hasPrevious() && callbacks_.onPageChanged)
            callbacks_.onPageChanged(page_.page - 1);
    });
    connect(next_, &QToolButton::clicked, this, [this] {
        if (page_.hasNext() && callbacks_.onPageChanged)
            callbacks_.onPageChanged(page_.page + 1);
    });
    footerLayout->addWidget(previous_);
    footerLayout->addWidget(pageText_);
    footerLayout->addWidget(next_);
    layout->addWidget(footer_);

    // An empty Inputs builds the first state: with no layer the placeholder asks for a layer and
    // the footer hides.
    setInputs(Inputs{});
}

void AttributeTable::setInputs(const Inputs& inputs)
{
    inputs_ = inputs;
    // Sets the field only when it differs, since setText moves the cursor to the end and clears
    // the undo history of what the user is typing.
    if (search_->text() != inputs.searchText)
        search_->setText(inputs.searchText);
    // The layer's search index is made ready in the background while the user looks.
    model_.prepare(inputs.layer);
    // The returned page may differ from inputs.page when that lies past the last page; the clamped
    // number is what goes into the key.
    page_ = model_.page(inputs.layer, inputs.searchText, inputs.page);
    // A null layer and a missing selection both use serial 0 in the key.
    CacheKey key{inputs.layer != nullptr ? inputs.layer->serial() : 0,
                 inputs.layer != nullptr ? inputs.layer->features : MapFeatureList(), inputs.searchText, page_.page,
                 inputs.selectedFeature ? inputs.selectedFeature->serial() : 0};
    showHeader();
    // Rebuilds with no key yet, after dropCache, or when any key part differs. The same layer,
    // search and page keep both scroll positions; the same layer alone keeps the horizontal one,
    // so e.g. a new selection keeps both and a new search keeps only the sideways scroll.
    if (!key_ || cacheDropped_ || !key_->sameAs(key)) {
        const KeptScroll kept{key_ && key_->samePageAs(key), key_ && key_->sameLayerAs(key)};
        key_ = std::move(key);
        cacheDropped_ = false;
        buildRows(kept);
    }
    // Reported after the rows exist, and stored in inputs_ so it matches what is shown.
    if (page_.page != inputs.page) {
        inputs_.page = page_.page;
        if (callbacks_.onPageClamped)
            callbacks_.onPageClamped(page_.page);
    }
}

QString AttributeTable::titleText() const
{
    // The title widget holds only the detail, so the full text joins the fixed head to it, uncut.
    return QStringLiteral("Attributes") + title_->detail();
}

void AttributeTable::showHeader()
{
    const MapLayerSource* layer = inputs_.layer;
    // The separator, layer name and formatted match count in parentheses; without a layer the
    // detail is empty, so only the head is drawn.
    title_->setDetail(layer != nullptr ? QStringLiteral("  –  ") + layer->name + QStringLiteral(" (") +
                                             formatFeatureCount(std::int64_t(page_.matchCount)) + QStringLiteral(")")
                                       : QString());
}

void AttributeTable::buildRows(KeptScroll kept)
{
    // Counted even when only the placeholder is shown.
    ++buildCount_;
    QScrollBar* vertical = table_->verticalScrollBar();
    QScrollBar* horizontal = table_->horizontalScrollBar();
    // Read before setPage resets the model, which can move the bars; an axis not kept returns to
    // 0.
    const int verticalValue = kept.vertical ? vertical->value() : 0;
    const int horizontalValue = kept.horizontal ? horizontal->value() : 0;
    const MapLayerSource* layer = inputs_.layer;
    auto* stack = static_cast<QStackedLayout*>(body_->layout());
    // A layer whose search matches nothing shows a message instead of an empty table, and the
    // footer hides with it.
    const bool hasRows = layer != nullptr && page_.matchCount > 0;
    footer_->setVisible(hasRows);
    if (!hasRows) {
        // The model is emptied too, so featureAt and the tests see no stale rows behind the
        // placeholder.
        rows_->setPage(nullptr, {}, 0);
        placeholder_->setText(layer == nullptr ? QStringLiteral("Select a layer to view attributes.")
                                               : QStringLiteral("No matching records."));
        stack->setCurrentWidget(placeholder_);
        return;
    }
    // key_ was set by setInputs just before this call, so its selected serial belongs to this
    // build.
    rows_->setPage(layer, page_.rows, key_->selectedSerial);
    stack->setCurrentWidget(table_);
    // Columns as wide as their widest text of this page, at most 220.
    const QFontMetrics cells(table_->font());
    const QFontMetrics heading(
        logicalFont(table_, table_->font().pixelSize() > 0 ? table_->font().pixelSize() : 13, QFont::DemiBold));
    // Column 0 holds only the check box, so it gets a fixed 36.
    table_->setColumnWidth(0, 36);
    for (int column = 1; column < rows_->columnCount(); ++column) {
        int width = heading.horizontalAdvance(rows_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        // The scan stops once the cap is reached, since wider text cannot change the result; e.g.
        // header 50 and cells 90 and 130 give 130 + 36 = 166, while a 200 text gives min(236, 220)
        // = 220.
        for (int row = 0; row < rows_->rowCount() && width < kMaxColumnWidth; ++row)
            width = std::max(width, cells.horizontalAdvance(rows_->cellText(row, column)));
        // Room for the cell padding (10 on each side) and the style's text margins.
        table_->setColumnWidth(column, std::min(width + 36, kMaxColumnWidth));
    }
    // The new rows are laid out at once, so the scroll bars have their ranges before the
    // positions are put back.
    table_->doItemsLayout();
    vertical->setValue(verticalValue);
    horizontal->setValue(horizontalValue);

    // The page is shown 1-based, e.g. page 0 of 3 reads "1 / 3".
    range_->setText(QString::number(page_.first()) + QStringLiteral("–") + QString::number(page_.last()) +
                    QStringLiteral(" of ") + QString::number(page_.matchCount));
    pageText_->setText(QString::number(page_.page + 1) + QStringLiteral(" / ") + QString::number(page_.pageCount));
    previous_->setEnabled(page_.hasPrevious());
    next_->setEnabled(page_.hasNext());
}

void AttributeTable::selectRow(int row)
{
    const MapFeaturePointer feature = rows_->featureAt(row);
    // Nothing is reported without a feature, a layer or a listener; the layer goes out by serial.
    if (!feature || inputs_.layer == nullptr || !callbacks_.onRowSelected)
        return;
    callbacks_.onRowSelected(inputs_.layer->serial(), feature);
}

void AttributeTable::setHovered(bool hovered)
{
    // Enter and HoverEnter can both arrive for one entry; the guard restyles and reports once.
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    // Keeps the table's own style, the text before the first scroll bar rule, and appends the new
    // scroll bar style.
    table_->setStyleSheet(table_->styleSheet().section(QStringLiteral("QScrollBar:vertical"), 0, 0) +
                          scrollBarStyle(hovered));
    if (callbacks_.onHoverChanged)
        callbacks_.onHoverChanged(hovered);
}

bool AttributeTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == body_) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter)
            setHovered(true);
        else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
            setHovered(false);
    }
    // Every event continues to QWidget's handler, so the filter only observes.
    return QWidget::eventFilter(watched, event);
}

} // namespace formloom
