#pragma once
// The frame of a labelled input: a rounded outline around an editor or a drop-down, with
// its label set into the top edge and an optional helper line below. The outline takes the
// theme's primary colour while the editor has the keyboard focus.
#include <QString>
#include <QWidget>

class QLabel;

namespace formloom {

class OutlinedField : public QWidget {
public:
    // Frames `editor` (taken over) under `label`; an empty label leaves the top edge whole.
    OutlinedField(const QString& label, QWidget* editor, QWidget* parent = nullptr);

    QString label() const { return label_; }
    void setLabel(const QString& label);
    // The small line under the frame; an empty text hides it.
    void setHelperText(const QString& text);
    QString helperText() const;
    // A smaller frame for inputs inside rows.
    void setCompact(bool compact);

    QWidget* editor() const { return editor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMargins();
    // The outline's rectangle: the box minus the helper line, its top at the label's middle.
    QRectF outlineRect() const;
    int labelHeight() const;

    QString label_;
    QWidget* editor_;
    QLabel* helper_;
    bool compact_ = false;
};

} // namespace formloom
