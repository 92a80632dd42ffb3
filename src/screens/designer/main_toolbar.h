#pragma once
// The designer's toolbar, 64 high across the full width: New, Open and Save, a divider,
// then Add Feature, Add Field and Export, left-aligned in one row that scrolls sideways
// when the window is too narrow. Every button but New and Open needs a loaded template.
#include <QWidget>

#include <functional>

class QScrollArea;

namespace formloom {

class AppButton;
class FormloomController;

class MainToolbar : public QWidget {
public:
    static constexpr int kHeight = 64;

    // What the buttons do.
    struct Actions {
        std::function<void()> onNew;
        std::function<void()> onOpen;
        std::function<void()> onSave;
        std::function<void()> onAddFeature;
        std::function<void()> onAddField;
        std::function<void()> onExport;
    };

    MainToolbar(FormloomController& controller, Actions actions, QWidget* parent = nullptr);

    // Enables the buttons for the controller's current state.
    void refresh();

    // The button labelled `label`, or null.
    AppButton* button(const QString& label) const;
    // The scrolling row that holds the buttons.
    QScrollArea* row() const { return row_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FormloomController& controller_;
    QScrollArea* row_;
    QList<AppButton*> buttons_;
    QList<AppButton*> needTemplate_;
};

} // namespace formloom
