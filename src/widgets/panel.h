#pragma once
// The titled frame of the designer's panes: a header 40 high holding the title (semi-bold,
// taking all free width) and optional header controls after it, and the body below filling
// the rest.
#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace formloom {

class ElidedLabel;

class BuilderPanel : public QWidget {
public:
    static constexpr int kHeaderHeight = 40;

    // A pane titled `title` showing `body` (an empty body when null) and `headerControls`;
    // the pane takes them over.
    explicit BuilderPanel(const QString& title, QWidget* body = nullptr, const QList<QWidget*>& headerControls = {},
                          QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);

    // The body shown under the header.
    QWidget* body() const { return body_; }
    // Shows `body` in place of the current one, which is deleted; null shows an empty body.
    void setBody(QWidget* body);

    // The controls at the right of the title, in order.
    const QList<QWidget*>& headerControls() const { return controls_; }
    // Shows `controls` in place of the current ones; those not among `controls` are deleted.
    void setHeaderControls(const QList<QWidget*>& controls);

    // The header strip (title and controls).
    QWidget* header() const { return header_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* header_;
    QHBoxLayout* headerLayout_;
    ElidedLabel* title_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    QList<QWidget*> controls_;
};

} // namespace formloom
