#pragma once
// The Data Viewer's left rail: 62 wide, with the "Add KVX" and "Save" buttons, both inert
// and dimmed while the screen is busy.
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace formloom {

class DataViewerRail : public QWidget {
public:
    static constexpr int kWidth = 62;

    DataViewerRail(std::function<void()> addKvx, std::function<void()> save, QWidget* parent = nullptr);
    // Makes both buttons inert and dims them while `busy`.
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    QAbstractButton* addButton() const { return add_; }
    QAbstractButton* saveButton() const { return save_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* add_;
    QAbstractButton* save_;
    bool busy_ = false;
};

} // namespace formloom
