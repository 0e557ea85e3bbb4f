/*
 * Draws one desktop as a large tile with a caption beneath it, grows the tile a little while the
 * pointer is over it, and opens an editor popover when the tile is clicked. The tile, its shadow
 * and the current-desktop border are rendered into a cached pixmap by tilePicture. paintEvent then
 * only scales that pixmap about the tile centre by the animated scale_ value and draws the caption
 * unscaled below. setDesktop and setHovering drop the cache because the glyph, colour and shadow
 * strength depend on them, and a change of pixel ratio rebuilds it. editing_ and popover_ keep at
 * most one editor open.
 */
#include "settings/HeroTile.h"

#include "platform/OneLineText.h"
#include "settings/EditorPopover.h"
#include "settings/SettingsTexts.h"
#include "ui/Glyph.h"
#include "ui/KitFonts.h"
#include "ui/KitShapes.h"
#include "ui/Theme.h"
#include "ui/TileShadow.h"
#include "ui/ToolTips.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr double captionSize = 10.5;
constexpr double borderRadius = 11;
constexpr double borderWidth = 1.5;
constexpr double shadowRadius = 10;
constexpr double shadowOffset = 4;
constexpr double animationSeconds = 0.12;
// Room above the tile for its growth.
constexpr double topInset = 2;

QFont captionFont(bool current)
{
    return Theme::font(captionSize, current ? QFont::DemiBold : QFont::Normal);
}

} // namespace

HeroTile::HeroTile(const Desktop& desktop, QWidget* parent)
    : QWidget(parent)
    , desktop_(desktop)
    , scale_(1.0, [this] { update(); })
{
    setObjectName(QStringLiteral("heroTile"));
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
    refreshTooltip();
}

HeroTile::~HeroTile()
{
    if (popover_)
        popover_->dismissSilently();
}

void HeroTile::setDesktop(const Desktop& desktop)
{
    desktop_ = desktop;
    picture_ = QPixmap();
    refreshTooltip();
    update();
}

QString HeroTile::caption() const
{
    return SettingsTexts::heroCaption(desktop_.hasName(), desktop_.displayName(), desktop_.number);
}

QRectF HeroTile::tileRect() const
{
    return {(captionWidth - tileSize) / 2, topInset, tileSize, tileSize};
}

QSize HeroTile::preferredSize()
{
    // Height stacks the inset, the tile, the gap and one caption line measured in the demibold
    // face, rounded up once at the end.
    const double captionHeight = std::ceil(QFontMetricsF(captionFont(true)).height());
    return {int(captionWidth), int(std::ceil(topInset + tileSize + spacing + captionHeight))};
}

void HeroTile::openEditor()
{
    // editing_ stays set until the popover's close callback clears it, so clicks while it is open
    // do nothing; the weak pointer turns that callback into a no-op once the tile is gone.
    if (editing_)
        return;
    editing_ = true;
    QPointer<HeroTile> weak(this);
    popover_ = new EditorPopover(desktop_, this, EditorPopover::Edge::bottom, [weak] {
        if (!weak)
            return;
        weak->editing_ = false;
        weak->update();
    });
    popover_->open();
}

void HeroTile::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    // tilePicture's shadow strength depends on hovering_, so the cached picture is dropped.
    picture_ = QPixmap();
    scale_.animateTo(hovering ? hoverScale : 1.0, animationSeconds);
    update();
}

void HeroTile::refreshTooltip()
{
    ToolTips::set(*this, SettingsTexts::heroTooltip(desktop_.displayName()));
}

void HeroTile::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void HeroTile::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void HeroTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release over the tile opens the editor; the caption below it does not.
    if (event->button() == Qt::LeftButton && tileRect().contains(event->position()))
        openEditor();
}

const QPixmap& HeroTile::tilePicture(double devicePixelRatio)
{
    // The cache is reused while its pixel ratio matches; moving to a screen with another ratio
    // rebuilds it.
    if (!picture_.isNull() && picture_.devicePixelRatio() == devicePixelRatio)
        return picture_;
    const QRectF tile = tileRect();
    // Spans the full caption width and reaches below the tile by the shadow's radius plus offset,
    // e.g. a tile of 60 ends at 62, giving ceil(62 + 10 + 4) = 76 points, or 152 pixels at ratio
    // 2.
    const QSize side(int(captionWidth), int(std::ceil(tile.bottom() + shadowRadius + shadowOffset)));
    QPixmap picture(side * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool strong = hovering_ || desktop_.isCurrent;
    TileShadow::paint(painter, tile, tileSize * Glyph::tileRadiusRatio, desktop_.tileColor(), strong ? 0.55 : 0.2,
                      shadowRadius, shadowOffset);
    if (const GlyphImagePtr image = Glyph::image(desktop_, std::nullopt, false, tileSize))
        image->draw(painter, tile);
    if (desktop_.isCurrent) {
        KitShapes::strokeBorder(painter, tile, borderRadius, Theme::currentTileBorder(), borderWidth);
    }
    painter.end();
    picture_ = picture;
    return picture_;
}

void HeroTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile = tileRect();
    const double scale = scale_.value();
    painter.save();
    // Translating to the centre, scaling and translating back grows the tile about its centre; the
    // pixmap is drawn at the origin because it was painted in widget coordinates.
    painter.translate(tile.center());
    painter.scale(scale, scale);
    painter.translate(-tile.center());
    painter.drawPixmap(QPointF(0, 0), tilePicture(painter.device()->devicePixelRatioF()));
    painter.restore();

    // Drawn after restore, so the caption keeps its size while the tile grows.
    const QFont font = captionFont(desktop_.isCurrent);
    painter.setFont(font);
    painter.setPen(desktop_.isCurrent ? Theme::text() : Theme::textTertiary());
    const QRectF captionRect(0, tile.bottom() + spacing, captionWidth, height() - tile.bottom() - spacing);
    const QString text = platform::OneLineText::elided(caption(), QFontMetricsF(font), captionWidth);
    painter.drawText(captionRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
}
