#pragma once
// The two panels of the home view: the recent templates and the information panel.
#include "services/template_library_service.h"

#include <QWidget>

#include <vector>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace formloom {

class ElidedLabel;
class HomeCommands;
class ProgressSpinner;

// A rounded box with an outline: the frame both panels share.
class PanelFrame : public QWidget {
public:
    enum class Fill { card, surfaceContainerLow };

    explicit PanelFrame(Fill fill, QWidget* parent = nullptr);
    static constexpr double kCornerRadius = 16.0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fill fill_;
};

// The recent templates: a header with the count, column headings and a body that shows a
// spinner while loading, one row per entry, or the empty library.
class RecentPanel : public PanelFrame {
    Q_OBJECT
public:
    // The panel whose rows, menus and empty-library buttons run `commands`.
    RecentPanel(HomeCommands& commands, QWidget* parent = nullptr);

    // Shows `entries`, or the spinner while `loading`.
    void showEntries(const std::vector<RecentTemplateEntry>& entries, bool loading);

private:
    HomeCommands& commands_;
    ElidedLabel* count_;
    QStackedWidget* body_;
    ProgressSpinner* spinner_;
    QWidget* list_;
    QVBoxLayout* rows_;
    QWidget* empty_;
};

// "Get Started", "Resources" with the two web links, "About", and the mark at the foot.
class InfoPanel : public PanelFrame {
    Q_OBJECT
public:
    // The panel whose links open their pages through `commands`.
    InfoPanel(HomeCommands& commands, QWidget* parent = nullptr);

private:
    QScrollArea* scroll_;
};

} // namespace formloom
