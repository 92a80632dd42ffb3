#pragma once
// The home dashboard of the shell: a sidebar of commands and, on a soft gradient with the
// dotted world behind the header, the product mark and name, three action cards, the
// recent templates and an information panel with links to the maker's pages.
#include "services/template_library_service.h"

#include <QWidget>

#include <vector>

namespace formloom {

class HomeCommands;
class HomeContentArea;
class HomeSidebar;

class HomeView : public QWidget {
    Q_OBJECT
public:
    // The dashboard whose items run `commands`.
    explicit HomeView(HomeCommands& commands, QWidget* parent = nullptr);

    // Shows `entries` in the recent panel, or its spinner while `loading`.
    void showRecent(const std::vector<RecentTemplateEntry>& entries, bool loading);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    HomeSidebar* sidebar_;
    HomeContentArea* content_;
};

} // namespace formloom
