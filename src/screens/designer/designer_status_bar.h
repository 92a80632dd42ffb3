#pragma once
// The designer's status bar, 30 high: the controller's status line taking all free width,
// then the section count, the current file's path when there is one, an "Unsaved" mark
// while there are unsaved changes, and the field count.
#include <QWidget>

namespace formloom {

class ElidedLabel;
class FormloomController;

class DesignerStatusBar : public QWidget {
public:
    static constexpr int kHeight = 30;

    explicit DesignerStatusBar(FormloomController& controller, QWidget* parent = nullptr);

    // Shows the controller's current state.
    void refresh();

    // What the bar shows now, for tests: the status line, "Sections: n", the path (empty
    // when hidden), whether the unsaved mark shows, and "Fields: n".
    QString statusText() const;
    QString sectionsText() const;
    QString pathText() const;
    bool showsUnsaved() const;
    QString fieldsText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FormloomController& controller_;
    ElidedLabel* status_;
    ElidedLabel* sections_;
    ElidedLabel* path_;
    QWidget* unsaved_;
    ElidedLabel* fields_;
};

} // namespace formloom
