/*
 * Draws one row of the switcher list for a desktop and places up to two child widgets on it: a row
 * of app icons and a key cap. geometry() works out every rectangle from the current width. The
 * trailing items go from the right edge inwards (return mark, key cap, tag, chip), and the title,
 * with the line below it, is centred vertically in the space left beside the tile. placeChildren()
 * moves the children to that geometry at construction and on each resize. paintEvent() works out
 * the geometry again and reads the selection and the tag from the model each time it paints.
 * Hovering selects the row through the model, and a left click that is pressed and released inside
 * the row calls the model's onActivate.
 */
#include "surfaces/SwitcherRow.h"

#include "platform/OneLineText.h"
#include "surfaces/SwitcherModel.h"
#include "ui/AppIconsRow.h"
#include "ui/Glyph.h"
#include "ui/KeyCap.h"
#include "ui/KitShapes.h"
#include "ui/Theme.h"
#include "ui/TintPalette.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Layout sizes in points; the row's height itself comes from SwitcherRow::height.
constexpr double padding = 10;
constexpr double spacing = 12;
constexpr double glyphSize = 26;
constexpr double cornerRadius = 10;
constexpr double capsulePaddingX = 7;
constexpr double capsulePaddingY = 3;
constexpr double chipIconSize = 13;
constexpr double chipSpacing = 5;
// Passed to AppIconsRow as its limit, together with the icon size below.
constexpr int appIconLimit = 8;
constexpr double appIconSize = 14;

QFont titleFont() { return Theme::font(14, QFont::Medium); }
QFont numberFont() { return Theme::font(11); }
QFont capsuleFont() { return Theme::font(10.5, QFont::DemiBold); }
QFont returnFont() { return Theme::font(11, QFont::DemiBold); }

double textWidth(const QString& text, const QFont& font)
{
    // Rounded up, so a rectangle sized from this width is never narrower than the text.
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

double lineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

// leading is extra width before the text, such as the chip's icon and its gap. For example, with
// leading 0, a text width of 40 and a line height of 14, the capsule is 40 + 14 = 54 wide and 14 +
// 6 = 20 high.
QSizeF capsuleSize(const QString& text, double leading)
{
    return {leading + textWidth(text, capsuleFont()) + 2 * capsulePaddingX,
            lineHeight(capsuleFont()) + 2 * capsulePaddingY};
}
} // namespace

// The app the desktop would open is taken from the model once, here. Later changes to it are not
// seen by this row.
SwitcherRow::SwitcherRow(SwitcherModel& model, int index, const Desktop& desktop,
                         const std::optional<Hotkey>& digitKey, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , index_(index)
    , desktop_(desktop)
    , opening_(model.openingApp(desktop))
{
    setObjectName(QStringLiteral("switcherRow"));
    setFixedHeight(int(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The apps are also read once. The icon row is created only when there are apps, and the key
    // cap only when a digit key is passed, so both pointers may stay null.
    const QList<SpaceApp> apps = model.apps(desktop.id());
    if (!apps.isEmpty()) {
        appIcons_ = new AppIconsRow(apps, appIconSize, false, {}, appIconLimit, this);
        appIcons_->setObjectName(QStringLiteral("rowAppIcons"));
    }
    if (digitKey) {
        keyCap_ = new KeyCap(digitKey->display(), 11, this);
        keyCap_->setObjectName(QStringLiteral("rowKeyCap"));
    }
    // Places the children for the current width. resizeEvent places them again once the layout
    // gives the row its real width.
    placeChildren();
}

bool SwitcherRow::isSelected() const
{
    return model_.selection() == index_;
}

QString SwitcherRow::title() const
{
    return desktop_.displayName();
}

QString SwitcherRow::numberLine() const
{
    // The app icons take the line below the title when present. A desktop without a name gets no
    // number line either.
    if (appIcons_ || !desktop_.hasName())
        return {};
    return QStringLiteral("Desktop ") + QString::number(desktop_.number);
}

QString SwitcherRow::chipText() const
{
    return opening_ ? QStringLiteral("Opens ") + opening_->name : QString();
}

QString SwitcherRow::tagText() const
{
    // Current is checked first, so a desktop that is both current and last shows "Current".
    if (model_.currentID() == desktop_.id())
        return QStringLiteral("Current");
    if (model_.lastID() == desktop_.id())
        return QStringLiteral("Last");
    return {};
}

QSize SwitcherRow::sizeHint() const
{
    // The width is only a preference. The Expanding policy lets the list widen the row, and
    // geometry() follows width().
    return {400, int(height)};
}

SwitcherRow::Geometry SwitcherRow::geometry() const
{
    Geometry g;
    // With the fixed height of 44, mid is 22. Every item is centred on it vertically.
    const double mid = height / 2;
    g.glyph = QRectF(padding, mid - glyphSize / 2, glyphSize, glyphSize);

    // Trailing items, laid from the right edge inwards.
    double right = width() - padding;
    // The return mark is a square as wide as the return font's line height. Its space is kept on
    // every row, so the other trailing items line up from row to row.
    const double returnWidth = lineHeight(returnFont());
    g.returnMark = QRectF(right - returnWidth, mid - returnWidth / 2, returnWidth, returnWidth);
    // right is a cursor moving left. Each placed item moves it past the item's width plus spacing.
    // For example, at width 400 with a 14-point mark, the mark spans 376 to 390 and right becomes
    // 364.
    right = g.returnMark.left() - spacing;
    if (keyCap_) {
        const QSize size = keyCap_->sizeHint();
        g.keyCap = QRectF(right - size.width(), mid - size.height() / 2.0, size.width(), size.height());
        right = g.keyCap.left() - spacing;
    }
    if (const QString tag = tagText(); !tag.isEmpty()) {
        const QSizeF size = capsuleSize(tag, 0);
        g.tag = QRectF(QPointF(right - size.width(), mid - size.height() / 2), size);
        right = g.tag.left() - spacing;
    }
    if (opening_) {
        // The chip reserves room for its icon, 13 + 5 = 18 points, only when the opening app has a
        // non-null icon. paintEvent makes the same test when drawing.
        const double icon = opening_->icon.isNull() ? 0 : chipIconSize + chipSpacing;
        const QSizeF size = capsuleSize(chipText(), icon);
        g.chip = QRectF(QPointF(right - size.width(), mid - size.height() / 2), size);
        right = g.chip.left() - spacing;
    }

    const double left = g.glyph.right() + spacing;
    // Clamped so that crowded trailing items give the title zero width, never a negative one.
    const double textWidthLeft = std::max(0.0, right - left);
    const double titleHeight = lineHeight(titleFont());
    double belowHeight = 0;
    if (appIcons_)
        belowHeight = appIcons_->sizeHint().height() - 2 * appIcons_->overhang();
    else if (!numberLine().isEmpty())
        belowHeight = lineHeight(numberFont());
    // The title and the line below are separated by a 2-point gap and centred on mid together. For
    // example, a 17-point title with a 13-point number line makes a stack of 32, so top is 6, the
    // title spans 6 to 23 and the line below spans 25 to 38.
    const double stack = titleHeight + (belowHeight > 0 ? 2 + belowHeight : 0);
    const double top = mid - stack / 2;
    g.title = QRectF(left, top, textWidthLeft, titleHeight);
    // When nothing is shown below the title, this rectangle has zero height.
    g.below = QRectF(left, top + titleHeight + 2, textWidthLeft, belowHeight);
    return g;
}

void SwitcherRow::placeChildren()
{
    const Geometry g = geometry();
    if (appIcons_) {
        const int overhang = appIcons_->overhang();
        const QSize size = appIcons_->sizeHint();
        // Rounded to whole pixels and moved up and left by the overhang. The widget keeps its own
        // size hint rather than the width of g.below.
        appIcons_->setGeometry(int(std::lround(g.below.left())) - overhang, int(std::lround(g.below.top())) - overhang,
                               size.width(), size.height());
    }
    if (keyCap_)
        keyCap_->setGeometry(g.keyCap.toAlignedRect());
}

void SwitcherRow::resizeEvent(QResizeEvent*)
{
    // Every child position depends on width(), so a resize moves them.
    placeChildren();
}

void SwitcherRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const bool selected = isSelected();
    const QRectF bounds = rect();
    // Only the selected row gets a background and a border.
    if (selected) {
        KitShapes::fill(painter, KitShapes::roundedRect(bounds, cornerRadius), Theme::fill());
        KitShapes::strokeBorder(painter, bounds, cornerRadius, Theme::stroke());
    }
    const Geometry g = geometry();
    // Glyph::image can return null, in which case the tile is simply not drawn.
    if (const GlyphImagePtr tile = Glyph::image(desktop_, std::nullopt, false, glyphSize))
        tile->draw(painter, g.glyph);

    painter.setPen(Theme::text());
    painter.setFont(titleFont());
    // The title is elided to fit its rectangle. The short number line is drawn without eliding.
    const QString title = platform::OneLineText::elided(this->title(), QFontMetricsF(titleFont()), g.title.width());
    painter.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter, title);
    if (const QString number = numberLine(); !number.isEmpty()) {
        painter.setPen(Theme::textTertiary());
        painter.setFont(numberFont());
        painter.drawText(g.below, Qt::AlignLeft | Qt::AlignVCenter, number);
    }

    if (opening_) {
        KitShapes::fill(painter, KitShapes::capsule(g.chip), TintPalette::blue().soft);
        // The chip's contents start at its left padding: the icon when there is one, then the text
        // in the remaining width.
        double x = g.chip.left() + capsulePaddingX;
        if (!opening_->icon.isNull()) {
            painter.drawImage(QRectF(x, g.chip.center().y() - chipIconSize / 2, chipIconSize, chipIconSize),
                              opening_->icon);
            x += chipIconSize + chipSpacing;
        }
        painter.setPen(Theme::textSecondary());
        painter.setFont(capsuleFont());
        painter.drawText(QRectF(x, g.chip.top(), g.chip.right() - x, g.chip.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         chipText());
    }
    if (const QString tag = tagText(); !tag.isEmpty()) {
        KitShapes::fill(painter, KitShapes::capsule(g.tag), Theme::fill());
        painter.setPen(Theme::textSecondary());
        painter.setFont(capsuleFont());
        painter.drawText(g.tag, Qt::AlignCenter, tag);
    }
    // Drawn on every row, seen only on the selected one, so rows never shift.
    if (selected) {
        if (const GlyphImagePtr mark = Glyph::symbolImage(QStringLiteral("return"), 11, Theme::textSecondary()))
            mark->draw(painter, g.returnMark);
    }
}

void SwitcherRow::enterEvent(QEnterEvent*)
{
    // hoverAllowed is optional. When it is unset, hover always selects; when it is set and returns
    // false, entering the row changes nothing.
    if (model_.hoverAllowed && !model_.hoverAllowed())
        return;
    // setSelection is called only when the selection actually changes.
    if (model_.selection() != index_)
        model_.setSelection(index_);
}

void SwitcherRow::mousePressEvent(QMouseEvent* event)
{
    // Only a left press arms the click. A press of any other button disarms it.
    pressed_ = event->button() == Qt::LeftButton;
}

void SwitcherRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press and a left release inside the row. Dragging out before releasing
    // cancels it.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Disarmed before any early return, so a later release without a new press is never taken as a
    // click.
    pressed_ = false;
    if (!click || !model_.onActivate)
        return;
    // Activating closes the panel and may rebuild the list under this row.
    const Desktop desktop = desktop_;
    const auto activate = model_.onActivate;
    activate(desktop);
}
