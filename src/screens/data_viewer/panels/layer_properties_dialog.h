#pragma once
// The layer properties dialog: a modal dialog with a "Symbology" and a "Labels" tab that
// edits one layer's style and label settings live. Every control writes into the layer at
// once and runs the change callback (the screen bumps its style revision, which redraws
// only the map view); only the label field waits for Apply or OK. The dialog takes a
// snapshot when it opens and puts it back unless it ends with OK, so Cancel also undoes
// what Apply kept. An edit touches the style and label objects only: the layer's features
// are never copied.
#include "controllers/layer_style_edit.h"
#include "controllers/property_editing.h"
#include "models/map_compiler_models.h"
#include "widgets/modal_dialog.h"

#include <QAbstractButton>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QSlider;
class QTabBar;
class QStackedWidget;
class QVariantAnimation;

namespace formloom {

class CheckBoxRow;
class SnackBarHost;
class SwitchRow;
class ValueDropDown;

class LayerPropertiesDialog : public ModalDialog {
public:
    // Finds the edited layer in the screen's list each time it is needed (the list may
    // change while the dialog is open); null once the layer is gone.
    using LayerAccess = std::function<MapLayerSource*()>;

    struct Callbacks {
        // A live change was written into the layer.
        std::function<void()> onChanged;
        // The dialog ended: true for OK; otherwise the snapshot has been put back.
        std::function<void(bool ok)> onFinished;
    };

    // Takes the snapshot and opens the dialog over `screen`; `snacks` shows the notice of
    // Apply. Returns the open dialog (it deletes itself when it closes).
    static LayerPropertiesDialog* open(QWidget* screen, LayerAccess layer, Callbacks callbacks,
                                       SnackBarHost* snacks = nullptr);

    // The label field chosen in the dialog.
    const std::optional<QString>& labelField() const { return labelField_; }

    // The controls, by their captions' fixed part ("Point size", "Fill colour", "Label
    // field", ...), for tests; null when the layer kind has no such control.
    QSlider* slider(const QString& title) const;
    ValueDropDown* dropDown(const QString& title) const;
    QLabel* caption(const QString& title) const;
    QTabBar* tabs() const { return tabs_; }
    SwitchRow* labelsSwitch() const { return labelsSwitch_; }
    CheckBoxRow* haloBox() const { return haloBox_; }
    // The block of label controls under the switch, dimmed and inert while labels are off
    // (each control carries the dimming itself).
    QWidget* labelBlock() const { return labelBlock_; }
    // The fade of that block between dimmed and full when labels are switched.
    QVariantAnimation* labelFade() const { return labelFade_; }

    // Clicks an action button by its text ("Reset", "Cancel", "Apply", "OK").
    bool clickButton(const QString& text);

private:
    LayerPropertiesDialog(QWidget* screen, LayerAccess layer, Callbacks callbacks, SnackBarHost* snacks);

    struct SliderControl {
        QString title;
        QLabel* caption;
        QSlider* slider;
        SliderRange range;
        std::function<double(const MapLayerSource&)> read;
        std::function<QString(const MapLayerSource&)> captionText;
    };
    struct DropDownControl {
        QString title;
        ValueDropDown* dropDown;
        std::function<std::optional<QString>(const MapLayerSource&)> shown;
    };

    QWidget* buildSymbology(const MapLayerSource& layer);
    QWidget* buildLabels(const MapLayerSource& layer);
    void addSlider(QWidget* page, const QString& title, SliderRange range,
                   std::function<double(const MapLayerSource&)> read,
                   std::function<QString(const MapLayerSource&)> captionText,
                   std::function<void(MapLayerSource&, double)> write);
    ValueDropDown* addDropDown(QWidget* page, const QString& title, const ChoiceList& entries,
                               std::function<std::optional<QString>(const MapLayerSource&)> shown,
                               std::function<void(MapLayerSource&, const QString&)> write);
    void addColorDropDown(QWidget* page, const QString& title, std::function<QString(const MapLayerSource&)> shown,
                          std::function<void(MapLayerSource&, const QString&)> write);
    // Applies `update` to the layer, refreshes the controls and runs the change callback.
    void changed(const std::function<void(MapLayerSource&)>& update);
    // Shows the layer's values on every control.
    void refresh();
    // Draws each control of the label block at the block's opacity now, times the halo
    // colour's own dimming for its caption and drop-down.
    void showLabelDims();
    void finish(bool ok);

    LayerAccess layer_;
    Callbacks callbacks_;
    SnackBarHost* snacks_;
    LayerStyleSnapshot snapshot_;
    std::optional<QString> labelField_;
    bool finished_ = false;
    // Set while the controls are being set from the layer, so they report nothing.
    bool refreshing_ = false;

    QTabBar* tabs_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    SwitchRow* labelsSwitch_ = nullptr;
    CheckBoxRow* haloBox_ = nullptr;
    QWidget* labelBlock_ = nullptr;
    QWidget* haloColorRow_ = nullptr;
    QVariantAnimation* labelFade_ = nullptr;
    // The label block's opacity as shown now: 1 with labels on, dimmed with them off, and
    // in between while it fades.
    double labelBlockOpacity_ = 1.0;
    std::vector<SliderControl> sliders_;
    std::vector<DropDownControl> dropDowns_;
    std::vector<QAbstractButton*> buttons_;
};

} // namespace formloom
