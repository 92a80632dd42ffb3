#pragma once
// A labelled input drawn as the theme's text fields are: an outlined box (1 wide, corner
// radius 4; 2 wide in the primary colour while focused) around an editor, with the label
// resting inside the box while the input is empty and unfocused and floating in a gap of
// the top border otherwise. The hint shows only while the input is focused and empty.
#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace formloom {

class OutlinedField : public QWidget {
public:
    // A field around `editor` (a QLineEdit, QComboBox or other input), which it takes over.
    OutlinedField(const QString& label, QWidget* editor, QWidget* parent = nullptr);

    // A one-line text field holding `text`.
    static OutlinedField* lineEdit(const QString& label, const QString& hint, const QString& text = QString(),
                                   QWidget* parent = nullptr);
    // A drop-down of `items`.
    static OutlinedField* comboBox(const QString& label, const QStringList& items, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    void setLabel(const QString& label);
    void setHint(const QString& hint);
    QWidget* editor() const { return editor_; }
    // The editor as a line edit or a combo box; null when it is another kind.
    QLineEdit* lineEditor() const;
    QComboBox* comboEditor() const;

    // Whether the label is floating in the top border now.
    bool labelFloats() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool editorIsEmpty() const;
    void refresh();

    QString label_;
    QString hint_;
    QWidget* editor_;
};

} // namespace formloom
