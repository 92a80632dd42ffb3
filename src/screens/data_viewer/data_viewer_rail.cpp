/*
 * Builds a fixed-width left rail holding two icon buttons that read the rail's busy flag by
 * reference instead of keeping a copy of it. A click runs its action only while that flag is
 * false, and the flag also dims the icon and suppresses the hover highlight. The buttons do not
 * notice when the flag changes, so setBusy repaints both of them itself.
 */
#include "screens/data_viewer/data_viewer_rail.h"

#include "screens/data_viewer/data_viewer_colors.h"
#include "widgets/icons.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

namespace formloom {

using namespace data_viewer_colors;

namespace {

// A 54 by 50 icon button of the rail, its 22-pixel icon dimmed while the rail is busy.
class RailButton : public QAbstractButton {
public:
    RailButton(Icon icon, const QString& tooltip, const bool& busy, std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent), icon_(icon), busy_(busy)
    {
        setFixedSize(54, 50);
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setCursor(Qt::PointingHandCursor);
        // The flag is read when the click arrives, so a click made while the rail is busy is
        // dropped silently.
        connect(this, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
            if (!busy_)
                action();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() && !busy_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(white(0.06));
            painter.drawRoundedRect(rect(), 8, 8);
        }
        QRectF box(0, 0, 22, 22);
        box.moveCenter(QRectF(rect()).center());
        // The icon is drawn at alpha 0.24 while busy and at 0.70 otherwise.
        paintIcon(painter, icon_, box, white(busy_ ? 0.24 : 0.70));
    }
    void enterEvent(QEnterEvent* event) override
    {
        // Repainting on enter and leave is what makes the hover background appear and disappear.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    Icon icon_;
    // This refers to the rail's busy_ member; it stays valid because each button is a child widget
    // of the rail.
    const bool& busy_;
};

} // namespace

DataViewerRail::DataViewerRail(std::function<void()> addKvx, std::function<void()> save, QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 10, 4, 0);
    column->setSpacing(6); // a margin of 3 above and below each button
    add_ = new RailButton(Icon::addBox, QStringLiteral("Add KVX"), busy_, std::move(addKvx), this);
    save_ = new RailButton(Icon::save, QStringLiteral("Save"), busy_, std::move(save), this);
    column->addSpacing(3);
    column->addWidget(add_, 0, Qt::AlignHCenter);
    column->addWidget(save_, 0, Qt::AlignHCenter);
    column->addStretch();
}

void DataViewerRail::setBusy(bool busy)
{
    // The buttons are only repainted on a real change, because they cannot observe the bool they
    // reference.
    if (busy_ == busy)
        return;
    busy_ = busy;
    add_->update();
    save_->update();
}

void DataViewerRail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kWindow);
    // This draws a one-pixel border down the rightmost column, at x = width() - 1.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), kBorder);
}

} // namespace formloom
