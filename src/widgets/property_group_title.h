#pragma once
// The heading of a group of properties: the title in bold followed by a thin rule that
// fills the rest of the line.
#include <QString>
#include <QWidget>

namespace formloom {

class PropertyGroupTitle : public QWidget {
public:
    explicit PropertyGroupTitle(const QString& title, QWidget* parent = nullptr);

    const QString& title() const { return title_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    QString title_;
};

} // namespace formloom
