/*
 * Paints a notch label: a notch-shaped fill and, when a desktop is set, its icon and elided name
 * in a row between paddings that depend on the side. fittingWidth measures that same row, capped
 * at maxWidth, so the panel can size itself to it before painting. setState replaces the whole
 * state and asks for a new layout and a repaint.
 */
#include "surfaces/NotchLabel.h"

#include "platform/OneLineText.h"
#include "surfaces/NotchLabelShape.h"
#include "ui/Glyph.h"
#include "ui/KitFonts.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {


QFont labelFont() { return KitFonts::system(NotchLabel::fontSize, QFont::DemiBold); }

double leadingPadding(NotchSide side)
{
    // The edge that meets the notch gets notchPadding and the outer edge outerPadding; a label on
    // the right meets the notch with its leading edge.
    return side == NotchSide::right ? NotchLabel::notchPadding : NotchLabel::outerPadding;
}

double trailingPadding(NotchSide side)
{
    return side == NotchSide::left ? NotchLabel::notchPadding : NotchLabel::outerPadding;
}

} // namespace

NotchLabel::NotchLabel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notchLabel"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void NotchLabel::setState(const NotchState& state)
{
    state_ = state;
    updateGeometry();
    update();
}

double NotchLabel::fittingWidth(const NotchState& state)
{
    // Without a desktop the width is 0, though paintEvent still fills the shape.
    if (!state.desktop)
        return 0;
    double row = 0;
    if (showsIcon(state.content))
        row += iconSize;
    if (showsName(state.content)) {
        // Spacing goes only between an icon and a name.
        if (row > 0)
            row += spacing;
        row += platform::OneLineText::width(platform::OneLineText::shown(state.desktop->displayName()), QFontMetricsF(labelFont()));
    }
    // The name is measured unelided; when the cap binds, paintEvent elides it into the room left.
    return std::min(maxWidth, leadingPadding(state.side) + row + trailingPadding(state.side));
}

QSize NotchLabel::sizeHint() const
{
    return QSize(int(std::ceil(fittingWidth(state_))), int(std::ceil(state_.height)));
}

void NotchLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(NotchLabelShape{.outerSide = state_.side, .radius = 10}.path(bounds), Theme::notchFill());
    // The background is filled even with no desktop.
    if (!state_.desktop)
        return;
    const Desktop& desktop = *state_.desktop;
    double x = bounds.left() + leadingPadding(state_.side);
    const double right = bounds.right() - trailingPadding(state_.side);
    if (showsIcon(state_.content)) {
        const QRectF iconRect(x, bounds.center().y() - iconSize / 2, iconSize, iconSize);
        if (const GlyphImagePtr image = Glyph::image(desktop, iconRadius, false, iconSize)) {
            QPainterPath clip;
            clip.addRoundedRect(iconRect, iconRadius, iconRadius);
            painter.save();
            painter.setClipPath(clip);
            image->draw(painter, iconRect);
            painter.restore();
        }
        // The icon's slot is kept even when no image was made, so the name stays in place.
        x += iconSize + spacing;
    }
    if (showsName(state_.content)) {
        const QFont font = labelFont();
        painter.setFont(font);
        painter.setPen(Theme::notchText());
        // Clamped at 0 so a narrow widget gives an empty text rect, not a negative width.
        const QRectF textRect(x, bounds.top(), std::max(0.0, right - x), bounds.height());
        const QString text =
            platform::OneLineText::elided(desktop.displayName(), QFontMetricsF(font), textRect.width());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
}
