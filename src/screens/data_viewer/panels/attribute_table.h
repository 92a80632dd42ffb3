#pragma once
// The Data Viewer's attribute table: a header bar with the layer's name, the count of
// matching features, a search field and a close button; the features of the selected layer
// that match the search, 100 to a page, with a column per field; and a footer with the
// page's range and the page buttons. Clicking a row selects its feature. Scroll bars show
// while the pointer is over the body.
//
// The screen hands it the selected layer, the selected feature, the search text and the
// page after every change; the page's rows are built only when the layer, the search, the
// page or the selection changed (the table's cache), so rebuilds of the screen for other
// reasons build nothing. The filtering and paging are the window's AttributeTableModel.
#include "controllers/attribute_table_model.h"
#include "models/map_compiler_models.h"
#include "screens/data_viewer/panels/attribute_page_model.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

namespace formloom {

class AttributeTable : public QWidget {
public:
    struct Inputs {
        // The selected layer (null for none) and its selected feature.
        const MapLayerSource* layer = nullptr;
        MapFeaturePointer selectedFeature;
        // The search text as typed and the page asked for.
        QString searchText;
        int page = 0;
    };

    struct Callbacks {
        // The user changed the search text (the screen then returns to the first page).
        std::function<void(const QString& text)> onSearchTextChanged;
        // A page button asked for `page` (the screen then shows it).
        std::function<void(int page)> onPageChanged;
        // The page asked for lay beyond the last page and was clamped to `page`; reported
        // from within setInputs, for the screen to store without showing the table again.
        std::function<void(int page)> onPageClamped;
        // A row was clicked, selected before or not: the layer and its feature.
        std::function<void(std::uint64_t layerSerial, const MapFeaturePointer& feature)> onRowSelected;
        // "Close table" was clicked.
        std::function<void()> onClose;
        // The pointer entered (true) or left (false) the body.
        std::function<void(bool hovered)> onHoverChanged;
    };

    // `model` is the window's and outlives the table.
    AttributeTable(AttributeTableModel& model, Callbacks callbacks, QWidget* parent = nullptr);

    // Shows `inputs`; the rows are rebuilt only when the cache key changed or the cache was
    // dropped. Rebuilding the page shown keeps both scroll positions; another page starts at
    // its top, another layer at its top left.
    void setInputs(const Inputs& inputs);
    // Makes the next setInputs build the rows again, whatever its key.
    void dropCache() { cacheDropped_ = true; }

    // The page as shown now (clamped), its rows and the number of times rows were built.
    const AttributeTablePage& shownPage() const { return page_; }
    int buildCount() const { return buildCount_; }
    bool isHovered() const { return hovered_; }

    // The parts, for the screen's tests.
    // The header's text, "Attributes  –  name (count)", before any cut.
    QString titleText() const;
    QLineEdit* searchField() const { return search_; }
    QToolButton* closeButton() const { return close_; }
    QTableView* table() const { return table_; }
    AttributePageModel* pageModel() const { return rows_; }
    // The centred text in place of the table, visible without rows.
    QLabel* placeholder() const { return placeholder_; }
    QWidget* footer() const { return footer_; }
    QLabel* rangeText() const { return range_; }
    QLabel* pageText() const { return pageText_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CacheKey {
        std::uint64_t layerSerial = 0;
        // The layer's feature list, kept so its identity cannot pass to another list.
        MapFeatureList features;
        QString searchText;
        int page = 0;
        std::uint64_t selectedSerial = 0;

        bool sameLayerAs(const CacheKey& other) const
        {
            return layerSerial == other.layerSerial && features.isSameList(other.features);
        }
        bool samePageAs(const CacheKey& other) const
        {
            return sameLayerAs(other) && searchText == other.searchText && page == other.page;
        }
        bool sameAs(const CacheKey& other) const { return samePageAs(other) && selectedSerial == other.selectedSerial; }
    };

    // Which scroll positions a rebuild keeps.
    struct KeptScroll {
        bool vertical = false;
        bool horizontal = false;
    };

    void showHeader();
    void buildRows(KeptScroll kept);
    void setHovered(bool hovered);
    void selectRow(int row);

    AttributeTableModel& model_;
    Callbacks callbacks_;
    Inputs inputs_;
    std::optional<CacheKey> key_;
    bool cacheDropped_ = false;
    AttributeTablePage page_;
    int buildCount_ = 0;
    bool hovered_ = false;

    class Title;
    Title* title_;
    QLineEdit* search_;
    QToolButton* close_;
    QWidget* body_;
    QTableView* table_;
    AttributePageModel* rows_;
    QLabel* placeholder_;
    QWidget* footer_;
    QLabel* range_;
    QLabel* pageText_;
    QToolButton* previous_;
    QToolButton* next_;
};

} // namespace formloom
