/*
 * Places one notch label in a non-interactive floating panel beside the notch. show copies side,
 * content, height and desktop into the hosted label, sizes the panel from the label's fitting
 * width and frames it so it overlaps the notch by NotchGeometry::overlap. The card shape reads the
 * label's state each time it is asked, and cardShapeChanged() is called after each show. setDoor
 * switches mouse handling and the tooltip together.
 */
#include "surfaces/NotchPanel.h"

#include "surfaces/NotchGeometry.h"
#include "surfaces/NotchLabelShape.h"
#include "ui/Theme.h"
#include "ui/ToolTips.h"

#include <algorithm>
#include <cmath>

NotchPanel::NotchPanel(bool hidden)
    : FloatingPanel({.size = QSizeF(200, 32), .level = WindowLevel::notchLabel, .interactive = false, .shadow = false})
    , host_(new NotchLabelView)
{
    setObjectName(QStringLiteral("notchPanel"));
    setContentView(host_);
    setCardShape(
        [this](const QSizeF& size) {
            // Reads state() on each call, so a new side takes effect once cardShapeChanged() runs.
            return NotchLabelShape{.outerSide = state().side, .radius = 10}.path(QRectF(QPointF(0, 0), size));
        },
        Theme::notchFill());
    if (hidden)
        setAlphaValue(0);
}

QRectF NotchPanel::frame(const QRectF& notch, NotchSide side, double labelWidth, double overlap)
{
    // With a notch spanning 600 to 800, labelWidth 100 and overlap 40, a left panel spans 500 to
    // 640 and a right one 760 to 900.
    const double x = side == NotchSide::left ? notch.left() - labelWidth : notch.right() - overlap;
    return QRectF(x, notch.top(), labelWidth + overlap, notch.height());
}

void NotchPanel::show(const QRectF& notch, const Desktop& desktop, NotchSide side, NotchContent content)
{
    // Starting from the label's current state keeps any fields not set here.
    NotchState state = host_->label()->state();
    state.side = side;
    state.content = content;
    state.height = notch.height();
    state.desktop = desktop;
    shownDesktopID_ = desktop.id();
    host_->label()->setState(state);
    // The tooltip follows the name too (a rename, presentation mode), not
    // only the desktop's id.
    updateToolTip();

    const double fitting = NotchLabel::fittingWidth(state);
    const double overlap = NotchGeometry::overlap;
    // The fitting width already covers the overlap: fitting 90.3 with overlap 40 gives ceil(90.3)
    // = 91, so labelWidth 51 and a 91-point panel; fitting is capped at maxLabelWidth + overlap.
    const double labelWidth = std::max(0.0, std::ceil(std::min(NotchGeometry::maxLabelWidth + overlap, fitting)) - overlap);
    const QRectF wanted = frame(notch, side, labelWidth, overlap);
    if (FloatingPanel::frame() != wanted)
        setFrame(wanted);
    host_->setGeometry(0, 0, int(wanted.width()), int(wanted.height()));
    cardShapeChanged();
    if (!isOnScreen())
        orderFront();
}

void NotchPanel::setDoor(bool door)
{
    if (door == isDoor_)
        return;
    isDoor_ = door;
    // Clicks pass through unless the panel is a door.
    setIgnoresMouseEvents(!door);
    updateToolTip();
}

platform::OneLineText::Quote NotchPanel::toolTipText() const
{
    const NotchState& now = state();
    // An empty quote for a non-door or with no desktop, which clears the tooltip.
    if (!isDoor_ || !now.desktop)
        return {};
    return {QString(), now.desktop->displayName(),
            QStringLiteral(" \u00B7 Desktop ") + QString::number(now.desktop->number)
                + QStringLiteral(" \u00B7 click for your desktops, right-click for the menu")};
}

void NotchPanel::updateToolTip()
{
    ToolTips::set(*host_, toolTipText());
}
