/*
 * Draws one desktop in a hover strip: its tile with a centred glyph, a row of overlapping app
 * icons in the tile's bottom-right corner, and its name elided below. The tile grows on hover
 * through scale_, whose callback repaints on each step, and its border and red glow depend on
 * whether the desktop is current, has a badged app or is hovered. A left press and release inside
 * the item calls the select handler with the desktop, and each icon child calls the open handler
 * with its app and this desktop.
 */
#include "surfaces/HoverStripItem.h"

#include "platform/OneLineText.h"
#include "surfaces/HoverStripAppIcon.h"
#include "ui/KitShapes.h"
#include "ui/SpaceGlyph.h"
#include "ui/Theme.h"
#include "ui/ToolTips.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double paddingX = 3;
constexpr double paddingY = 4;
constexpr double spacing = 5;
constexpr double tileRadius = 9;
constexpr double tileBorderWidth = 1.5;
constexpr double glowRadius = 6;
constexpr double hoverScale = 1.05;
constexpr double tileHoverDuration = 0.12;
constexpr double otherTileOpacity = 0.78;
// App icons overlap: each starts this far after the one before.
constexpr double iconStep = HoverStripAppIcon::backingSide - 5;
constexpr double iconInset = 3;
constexpr double glyphPointSize = 16;
} // namespace

HoverStripItem::HoverStripItem(const Desktop& desktop, const QList<SpaceApp>& apps, SelectHandler onSelect,
                               OpenHandler onOpen, QWidget* parent)
    : QWidget(parent)
    , desktop_(desktop)
    , apps_(apps)
    , onSelect_(std::move(onSelect))
    , scale_(1, [this] { update(); })
{
    setObjectName(QStringLiteral("stripItem"));
    setAttribute(Qt::WA_Hover);
    ToolTips::set(*this, {QString(), desktop.displayName(), QStringLiteral(" · Desktop ") + QString::number(desktop.number)});
    // The size is fixed before tileRect() is used below, which repeats the width formula of
    // sizeHint().
    setFixedSize(sizeHint());

    const QRectF tile = tileRect();
    glyph_ = new SpaceGlyph(desktop, glyphPointSize, 1.0, this);
    // Lets presses over the glyph reach this item, so the tile still selects the desktop.
    glyph_->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QSize glyphSize = glyph_->sizeHint();
    glyph_->setGeometry(QRectF(tile.center() - QPointF(glyphSize.width() / 2.0, glyphSize.height() / 2.0),
                               QSizeF(glyphSize))
                            .toRect());

    QList<SpaceApp> withIcons;
    // Only the first appLimit apps are looked at, and those without an icon are dropped, so fewer
    // than appLimit icons can show even when later apps have icons.
    for (qsizetype i = 0; i < std::min<qsizetype>(apps.size(), appLimit); ++i) {
        if (!apps[i].icon.isNull())
            withIcons.append(apps[i]);
    }
    if (withIcons.isEmpty())
        return;
    // Each icon after the first adds iconStep (backingSide - 5), so three icons span 3 ×
    // backingSide - 10.
    const double rowWidth = HoverStripAppIcon::backingSide + iconStep * double(withIcons.size() - 1);
    // The row is right-aligned to the tile's right edge and sits on its bottom edge, both inset by
    // iconInset.
    const double rowLeft = tile.right() - iconInset - rowWidth;
    const double rowTop = tile.bottom() - iconInset - HoverStripAppIcon::backingSide;
    for (qsizetype i = 0; i < withIcons.size(); ++i) {
        // The app, desktop and handler are captured by value, so the callback holds no reference
        // to loop locals; an empty onOpen makes the click do nothing.
        const SpaceApp app = withIcons[i];
        const Desktop onDesktop = desktop;
        auto* icon = new HoverStripAppIcon(app, [onOpen, app, onDesktop] {
            if (onOpen)
                onOpen(app, onDesktop);
        }, this);
        const QPointF at(rowLeft + iconStep * double(i) - HoverStripAppIcon::margin,
                         rowTop - HoverStripAppIcon::margin);
        icon->move(at.toPoint());
        icons_.append(icon);
    }
}

QFont HoverStripItem::nameFont() const
{
    // The current desktop's bolder weight also changes nameHeight() and so the item's height.
    return Theme::font(10.5, desktop_.isCurrent ? QFont::DemiBold : QFont::Medium);
}

double HoverStripItem::nameHeight() const
{
    return std::ceil(QFontMetricsF(nameFont()).height());
}

QSize HoverStripItem::sizeHint() const
{
    // Width is the wider of tile and name plus side padding; height stacks 4 + tileHeight + 5 +
    // nameHeight + 4.
    const double w = std::max(tileWidth, nameWidth) + 2 * paddingX;
    const double h = paddingY + tileHeight + spacing + nameHeight() + paddingY;
    return {int(std::ceil(w)), int(std::ceil(h))};
}

QRectF HoverStripItem::tileRect() const
{
    const double w = std::max(tileWidth, nameWidth) + 2 * paddingX;
    return {(w - tileWidth) / 2, paddingY, tileWidth, tileHeight};
}

bool HoverStripItem::hasBadgedApp() const
{
    // Counts every app, including those past appLimit or without an icon.
    return std::any_of(apps_.begin(), apps_.end(), [](const SpaceApp& app) { return app.badge.has_value(); });
}

std::optional<QColor> HoverStripItem::borderColor() const
{
    // Order sets precedence: the current desktop's border wins over the badge red, which wins over
    // hover.
    if (desktop_.isCurrent)
        return Theme::stripCurrentBorder();
    if (hasBadgedApp()) {
        QColor red = Theme::red();
        red.setAlphaF(0.95f);
        return red;
    }
    if (hovering_)
        return Theme::stripHoverBorder();
    return std::nullopt;
}

bool HoverStripItem::hasGlow() const
{
    return !desktop_.isCurrent && hasBadgedApp();
}

void HoverStripItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF tile = tileRect();
    painter.save();
    // Scaling about the tile's centre grows glow, fill and border in place; the name is drawn
    // after restore(), unscaled.
    const double scale = scale_.value();
    painter.translate(tile.center());
    painter.scale(scale, scale);
    painter.translate(-tile.center());
    if (hasGlow()) {
        // A soft red halo: rings fading outwards.
        QColor glow = Theme::red();
        // Rings go from 6 points out down to 1, each alpha 0.1375 × (1 - (ring - 1) / 6): about
        // 0.023 for ring 6, 0.1375 for ring 1; overlapping fills make the halo densest by the
        // tile.
        for (int ring = int(glowRadius); ring >= 1; --ring) {
            glow.setAlphaF(float(0.55 * 0.25 * (1.0 - double(ring - 1) / glowRadius)));
            KitShapes::fill(painter, KitShapes::roundedRect(tile.adjusted(-ring, -ring, ring, ring), tileRadius + ring),
                            glow);
        }
    }
    QColor fill = desktop_.swatchColor();
    // Other desktops keep 78% of the swatch's own alpha.
    fill.setAlphaF(float(fill.alphaF() * (desktop_.isCurrent ? 1.0 : otherTileOpacity)));
    KitShapes::fill(painter, KitShapes::roundedRect(tile, tileRadius), fill);
    if (const auto border = borderColor())
        KitShapes::strokeBorder(painter, tile, tileRadius, *border, tileBorderWidth);
    painter.restore();

    const QRectF name(0, tile.bottom() + spacing, width(), nameHeight());
    painter.setFont(nameFont());
    painter.setPen(desktop_.isCurrent ? Theme::text() : Theme::textSecondary());
    // Elided to nameWidth, not the widget's width.
    const QString shown = platform::OneLineText::elided(desktop_.displayName(), QFontMetricsF(nameFont()), nameWidth);
    painter.drawText(name, Qt::AlignHCenter | Qt::AlignVCenter, shown);
}

void HoverStripItem::enterEvent(QEnterEvent*)
{
    hovering_ = true;
    scale_.animateTo(hoverScale, tileHoverDuration);
    update();
}

void HoverStripItem::leaveEvent(QEvent*)
{
    hovering_ = false;
    scale_.animateTo(1.0, tileHoverDuration);
    update();
}

void HoverStripItem::mousePressEvent(QMouseEvent* event)
{
    // A press of another button clears the flag, so only a left press can start a click.
    pressed_ = event->button() == Qt::LeftButton;
}

void HoverStripItem::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the item cancels the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && onSelect_) {
        // The call runs on a local copy, so it stays valid even if the handler changes onSelect_
        // or deletes this item.
        const auto select = onSelect_;
        select(desktop_);
    }
}
