#pragma once
// The Data Viewer's footer in the theme's surface colour: 30 high with the status line, or
// 38 high with a label and the progress bar while there is a progress value.
#include <QString>
#include <QWidget>

#include <optional>

namespace formloom {

class ElidedLabel;
class FooterProgressBar;

class DataViewerFooter : public QWidget {
public:
    static constexpr int kStatusHeight = 30;
    static constexpr int kProgressHeight = 38;

    explicit DataViewerFooter(QWidget* parent = nullptr);
    // Shows `status` alone while `progress` is none; else `label` (or `status` when none)
    // beside the bar at `progress`.
    void showState(const QString& status, std::optional<double> progress, const std::optional<QString>& label);
    // The text shown in the footer's row.
    QString shownText() const;
    bool isShowingProgress() const { return showingProgress_; }
    FooterProgressBar* progressBar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ElidedLabel* text_;
    FooterProgressBar* bar_;
    bool showingProgress_ = false;
};

} // namespace formloom
