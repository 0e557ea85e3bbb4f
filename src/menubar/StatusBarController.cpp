/*
 * Drives the menu-bar status item. The constructor configures its button and subscribes to engine,
 * notch-label, window and screen notifications, which lead to render(), statusWindowMoved() or a
 * new round of fit checks. render() reads the active desktop from the shared engine and the style
 * from settings, then folds them into a Look. It changes the button only when that Look differs
 * from the last one drawn, setting the tile image, the square icon form, the title, the tooltip
 * and the item length. Static helpers build the icon form and the padded image with Glyph images.
 * Notification names share a prefix taken from the bundle identifier.
 */
#include "menubar/StatusBarController.h"

#include "engine/SpaceEngine.h"
#include "platform/Bundle.h"
#include "platform/OneLineText.h"
#include "platform/SystemInfo.h"
#include "store/LogFile.h"
#include "store/Settings.h"
#include "ui/AppCommands.h"
#include "ui/Glyph.h"
#include "ui/KitFonts.h"
#include "ui/KitText.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

constexpr double titleFontSize = 13;

// The icon form, in parts of its side: with a badge the tile shrinks into the
// bottom left corner and the badge takes the top right one, above the
// number's top edge.
constexpr double badgedTileShare = 0.78;
constexpr double badgeHeightShare = 0.38;
constexpr double badgeFontShare = 0.3;
constexpr double badgePaddingShare = 0.09;

// The bottom margin of the running system, read once.
double systemBottomMargin()
{
    // The static local is computed on the first call only.
    static const double margin = StatusBarController::bottomMargin(platform::SystemInfo::operatingSystemMajorVersion());
    return margin;
}

} // namespace

QString MenuBarNotifications::prefix()
{
    // With no bundle identifier a fixed one is used. Example: "a.b.c" gives "a.b"; with no dot, or
    // only a leading one, the whole identifier is returned.
    const QString identifier = platform::Bundle::identifier().value_or(QStringLiteral("app.tessaroom"));
    const qsizetype dot = identifier.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? identifier.left(dot) : identifier;
}

QString MenuBarNotifications::tileChanged()
{
    return prefix() + QStringLiteral(".menuBarTileChanged");
}

QString MenuBarNotifications::notchLabelChanged()
{
    return prefix() + QStringLiteral(".notchLabelChanged");
}

StatusBarController::StatusBarController(AppCommands& commands)
    : commands_(commands)
    , engine_(SpaceEngine::shared())
    , settings_(Settings::shared())
    , notchLabelVisible_([] { return false; })
    , terminate_([] { QCoreApplication::quit(); })
{
    item_ = std::make_unique<platform::StatusItem>(platform::StatusItem::variableLength);
    item_->setAutosaveName(autosaveName);
    menu_.setOnDidClose([this] { menuDidClose(); });

    platform::StatusBarButton* tile = item_->button();
    tile->setImagePosition(platform::StatusBarButton::ImagePosition::imageLeading);
    tile->setImageHugsTitle(true);
    QFont font = tile->font();
    font.setPointSizeF(titleFontSize);
    font.setWeight(QFont::Medium);
    tile->setFont(font);
    tile->setLineBreakMode(platform::StatusBarButton::LineBreakMode::truncatingTail);
    tile->setUsesSingleLineMode(true);
    tile->setAction([this] { clicked(); });
    // The action fires on both left and right mouse-up; clicked() decides between popover and
    // menu.
    tile->setSendActionOn(platform::StatusBarButton::leftMouseUpMask | platform::StatusBarButton::rightMouseUpMask);

    auto& center = platform::NotificationCenter::defaultCenter();
    // These three notifications redraw the tile; the window ones pass the notifying window's
    // number.
    for (const QString& name : {EngineNotifications::spacesDidChange, EngineNotifications::activeSpaceDidChange,
                                MenuBarNotifications::notchLabelChanged()})
        subscriptions_.push_back(center.observe(name, [this] { refresh(); }));
    for (const QString& name : {platform::WindowNotifications::didMove,
                                platform::WindowNotifications::didChangeOcclusionState})
        subscriptions_.push_back(
            center.observe(name, [this] { statusWindowMoved(platform::WindowNotifications::object()); }));
    subscriptions_.push_back(
        center.observe(platform::notifications::screenParametersDidChange, [this] { screensChanged(); }));

    // The first round of fit checks starts at construction.
    armFitChecks();
}

StatusBarController::~StatusBarController()
{
    // Subscriptions go first so no notification reaches this object while it is torn down. The
    // close callback is cleared and the menu detached after that.
    subscriptions_.clear();
    menu_.setOnDidClose({});
    item_->setMenu(nullptr);
}

platform::StatusBarButton* StatusBarController::button()
{
    return item_ ? item_->button() : nullptr;
}

void StatusBarController::setNotchLabelVisible(std::function<bool()> visible)
{
    // An empty function is replaced by one that answers false, so notchLabelVisible_ is always
    // callable.
    notchLabelVisible_ = visible ? std::move(visible) : [] { return false; };
}

void StatusBarController::setBesideNotch(bool aside)
{
    besideNotch_ = aside;
    // The item is hidden while aside. tileChanged is posted on both steps so listeners can follow.
    item_->setVisible(!aside);
    LogFile::switches().write(aside ? QStringLiteral("menu bar tile steps aside for the notch label")
                                    : QStringLiteral("menu bar tile is back"));
    platform::NotificationCenter::defaultCenter().post(MenuBarNotifications::tileChanged());
}

StatusBarController::Look StatusBarController::lookOf(const Desktop& desktop) const
{
    Look look;
    look.id = desktop.id();
    look.number = desktop.number;
    look.name = desktop.displayName();
    look.icon = desktop.icon().stringValue();
    look.color = desktop.color().intValue();
    look.style = settings_.menuBarStyle();
    look.maxWidth = settings_.menuBarMaxWidth();
    look.compact = compact_;
    look.badge = engine_.badgesByDesktop();
    return look;
}

void StatusBarController::render()
{
    platform::StatusBarButton* tile = button();
    if (!tile)
        return;

    // Aside only when all three hold. setBesideNotch runs only on a change, so the log line and
    // notification are not repeated on every render.
    const bool aside = settings_.tileHiddenBesideNotch() && settings_.notchEnabled() && notchLabelVisible_();
    if (aside != besideNotch_)
        setBesideNotch(aside);

    const std::optional<Desktop> desktop = engine_.activeDesktop();
    if (!desktop) {
        tile->setTitle(QStringLiteral("Spaces"));
        tile->setImage({});
        tile->setIconForm({});
        // Forget the last look, so the same desktop coming back is drawn again.
        rendered_.reset();
        item_->setLength(platform::StatusItem::variableLength);
        return;
    }

    const MenuBarStyle style = settings_.menuBarStyle();
    // A style change since the last drawn Look ends compact mode, giving the new style a full-size
    // try.
    if (compact_ && rendered_ && rendered_->style != style)
        compact_ = false;

    const Look look = lookOf(*desktop);
    // Every field counts, including compact and the badge, so any of them changing forces a
    // redraw.
    if (rendered_ && *rendered_ == look)
        return;
    rendered_ = look;

    // nameOnly shows no image unless compact; iconOnly or compact leaves the title empty.
    const bool showsImage = style != MenuBarStyle::nameOnly || compact_;
    const bool titleEmpty = style == MenuBarStyle::iconOnly || compact_;

    if (showsImage) {
        GlyphImagePtr image = Glyph::image(*desktop, tileRadius, style == MenuBarStyle::numberAndName, tileSize);
        if (look.badge)
            image = Glyph::badged(image, *look.badge);
        tile->setImage(padded(image->render(imageScale), systemBottomMargin()));
    } else {
        tile->setImage({});
    }
    const bool numberOnly = style == MenuBarStyle::numberAndName;
    tile->setIconForm(iconForm(*desktop, numberOnly, look.badge)->render(imageScale));

    platform::OneLineText::Quote title;
    // Name only with a badge appends " · badge" to the title. An image with a name gets a leading
    // space to separate them.
    if (!showsImage && look.badge)
        title = {QString(), look.name, QStringLiteral(" · ") + *look.badge};
    else if (titleEmpty)
        title = QString();
    else if (showsImage)
        title = {QStringLiteral(" "), look.name, QString()};
    else
        title = {QString(), look.name, QString()};
    tile->setTitle(title);

    // Example: name Work on desktop 3 with badge 2 gives "Work · Desktop 3 · 2 waiting on another
    // desktop".
    QString tip = platform::OneLineText::elided(look.name, QFontMetricsF(QToolTip::font()), toolTipNameWidth)
        + QStringLiteral(" · Desktop ") + QString::number(desktop->number);
    if (look.badge)
        tip += QStringLiteral(" · ") + *look.badge + QStringLiteral(" waiting on another desktop");
    tile->setToolTip(tip);

    // Reset to variable length each time, then fixed to maxWidth only when a non-empty title makes
    // the button wider than that.
    item_->setLength(platform::StatusItem::variableLength);
    if (!tile->title().isEmpty() && look.maxWidth < tile->intrinsicContentWidth())
        item_->setLength(look.maxWidth);
}

GlyphImagePtr StatusBarController::iconForm(const Desktop& desktop, bool numberOnly,
                                            const std::optional<QString>& badge)
{
    const double side = iconFormSize;
    // Example: side 22 with a badge gives a tile 22 × 0.78 = 17.16 points square.
    const double tileSide = badge ? side * badgedTileShare : side;
    const GlyphImagePtr tile = Glyph::image(desktop, std::nullopt, numberOnly, tileSide);
    // On a light tray a transparent tile's white mark would vanish.
    const std::optional<QColor> backing =
        desktop.isTransparent() && !numberOnly ? std::optional<QColor>(desktop.swatchColor()) : std::nullopt;
    // Everything is captured by value because the drawing runs later, whenever the image is
    // rendered.
    return std::make_shared<GlyphImage>(QSizeF(side, side), [=](QPainter& painter, const QRectF& bounds) {
        // The tile sits in the bottom-left corner, leaving the top-right free for the badge.
        const QRectF place(bounds.left(), bounds.bottom() - tileSide, tileSide, tileSide);
        if (backing) {
            QPainterPath shape;
            const double radius = tileSide * Glyph::tileRadiusRatio;
            shape.addRoundedRect(place, radius, radius);
            painter.fillPath(shape, *backing);
        }
        tile->draw(painter, place);
        if (!badge)
            return;
        const QFont font = KitFonts::system(side * badgeFontShare, QFont::Bold);
        const double height = side * badgeHeightShare;
        // Text width plus 2 × 22 × 0.09 = 3.96 points padding, at least the 8.36-point height so a
        // short badge is round, and at most the full side.
        const double width = std::min(
            bounds.width(), std::max(height, KitText::measure(*badge, font).width() + 2 * side * badgePaddingShare));
        // A pill in the top-right corner with radius half its height.
        const QRectF bubble(bounds.right() - width, bounds.top(), width, height);
        QPainterPath shape;
        shape.addRoundedRect(bubble, height / 2, height / 2);
        painter.fillPath(shape, Theme::red());
        painter.strokePath(shape, QPen(Theme::badgeOutline(), 0.5));
        KitText::drawCentred(painter, *badge, font, Theme::onColour(), bubble.center());
    });
}

double StatusBarController::bottomMargin(int majorVersion)
{
    // One point for major version 27 and above, none below.
    return majorVersion >= 27 ? 1.0 : 0.0;
}

QImage StatusBarController::padded(const QImage& image, double bottomMargin)
{
    // Returns the input unchanged when there is no margin or no image.
    if (bottomMargin <= 0 || image.isNull())
        return image;
    const double scale = image.devicePixelRatio();
    // The margin is converted to pixels: at scale 2 a one-point margin adds 2 rows.
    QImage result(image.width(), image.height() + int(std::lround(bottomMargin * scale)),
                  QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(scale);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Qt's origin is the top left: the image goes at the top, the margin below it.
    painter.drawImage(QPointF(0, 0), image);
    painter.end();
    // The "template" text entry is copied so the padded image keeps the same marker as the
    // original.
    result.setText(QStringLiteral("template"), image.text(QStringLiteral("template")));
    return result;
}
