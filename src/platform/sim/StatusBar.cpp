/*
 * Simulates the menu bar: one shared state holds the bar's entries (the app's status items and
 * other apps' bare widths), lays them right to left on the first screen, and mirrors each item in
 * a desktop session's tray when one is set. Frames are never stored on the items: layout()
 * computes them afresh from the entries, and StatusBarWindow and trayIconAt ask it each time.
 * Changes to an item's length, visibility, autosave name, title, image or font call relayout,
 * which compares the new layout with the last one kept in placed and schedules move and occlusion
 * notifications for a later scheduler turn. Buttons draw themselves into images with snapshot,
 * which the tray uses when an item has no image of its own.
 */
#include "platform/sim/StatusBar.h"
#include "platform/sim/Application.h"

#include "platform/Lifetime.h"
#include "platform/OneLineText.h"
#include "platform/PreferenceDomain.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "platform/sim/ScreenChoice.h"
#include "platform/sim/SessionHooks.h"
#include "platform/sim/StatusBarState.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <limits>

namespace platform {

namespace {

using sim::StatusBarState;

// Space left and right of the button's content.
constexpr double buttonPadding = 4;
// Where the bar puts an item it has no room for: on no screen.
constexpr double nowhere = -100000;

// The bar's room is the screen's width less the app menus and, only when both auxiliary areas are
// known, the gap between them. For example, a frame 1512 wide with areas of 660 each leaves a gap
// of 192; with 420 of menus the room is 1512 - 420 - 192 = 900. Neither value goes below 0.
double roomOn(const Screen& screen, double appMenus)
{
    double gap = 0;
    if (screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea)
        gap = std::max(0.0, screen.frame.width() - screen.auxiliaryTopLeftArea->width()
                                - screen.auxiliaryTopRightArea->width());
    return std::max(0.0, screen.frame.width() - appMenus - gap);
}

void deliver(const QString& name, qint64 windowNumber)
{
    // Observers that call WindowNotifications::object() while the post runs see this window; it
    // goes back to 0 afterwards.
    StatusBarState::shared().deliveringWindow = windowNumber;
    NotificationCenter::defaultCenter().post(name);
    StatusBarState::shared().deliveringWindow = 0;
}

void announce(const QString& name, qint64 windowNumber)
{
    // Deferred with a delay of 0, so the notification arrives after the change that caused it has
    // finished. The name and the number are captured by value.
    Scheduler::current().schedule(0, [name, windowNumber] { deliver(name, windowNumber); });
}

QString preferredPositionKey(const QString& autosaveName)
{
    // Holds the distance from the first screen's right edge to the item's right edge; relayout
    // writes it.
    return QStringLiteral("NSStatusItem Preferred Position ") + autosaveName;
}

void updateTray(const StatusItem& item)
{
    if (const auto& tray = StatusBarState::shared().tray)
        tray->update(item);
}

void makeTray(StatusItem& item)
{
    // realSession checks that a tray is set and available, so the dereference here has a tray
    // behind it.
    if (StatusBarState::realSession())
        StatusBarState::shared().tray->add(item);
}

} // namespace

// --- bar state ----------------------------------------------------------------------

StatusBarState& StatusBarState::shared()
{
    // The centre outlives the bar's observation of it.
    static Shared<StatusBarState> current(SharedOptions<StatusBarState>{
        .make = [] { return new StatusBarState; },
        .needs = {[] { NotificationCenter::defaultCenter(); }},
        .whenMade =
            [](StatusBarState& bar) {
                // Reads the state through shared() rather than through the captured bar, and the
                // observation is kept in bar.screens for as long as the state lives.
                bar.screens = NotificationCenter::defaultCenter().observe(notifications::screenParametersDidChange,
                                                                          [] { StatusBarState::shared().relayout(); });
            },
    });
    return current.get();
}

bool StatusBarState::realSession()
{
    const auto& tray = shared().tray;
    return tray && tray->isAvailable();
}

bool StatusBarState::isOnTrayIcon(const QPoint& point) const
{
    return tray && tray->contains(point);
}

std::optional<QRect> StatusBarState::trayIconAt(const QRectF& anchor) const
{
    // Tolerance for comparing coordinates read back as floating point.
    constexpr double slack = 0.5;
    const auto near = [](double a, double b) { return std::abs(a - b) <= slack; };
    // The anchor is the item's frame as the caller read it. The item may
    // have changed its width since (a new title): it stays in its row (the
    // bar's, or nowhere when the bar has no room for it; the tray still
    // shows it) and keeps overlapping what the caller saw, so the item
    // overlapping the anchor most is the one.
    const StatusItem* best = nullptr;
    double bestOverlap = 0;
    // Only items in the anchor's row (same y and height within slack) count. An exact x and width
    // match wins outright through infinity. Otherwise the horizontal overlap decides: anchor x 100
    // and width 30 against an item now at x 95 with width 40 gives min(135, 130) - max(95, 100) =
    // 30. A disjoint item gives 0 or less and never replaces the best.
    for (const auto& [item, place] : layout()) {
        const QRectF frame = place.frame;
        if (!near(frame.y(), anchor.y()) || !near(frame.height(), anchor.height()))
            continue;
        const double overlap = near(frame.x(), anchor.x()) && near(frame.width(), anchor.width())
            ? std::numeric_limits<double>::infinity()
            : std::min(frame.right(), anchor.right()) - std::max(frame.left(), anchor.left());
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = item;
        }
    }
    if (!best)
        return std::nullopt;
    // A geometry given through setTrayIconGeometry takes precedence over the tray's own answer.
    if (const auto set = trayGeometries.find(best); set != trayGeometries.end())
        return set->second;
    return tray ? tray->geometry(*best) : std::nullopt;
}

std::map<const StatusItem*, sim::Placement> StatusBarState::layout() const
{
    std::map<const StatusItem*, sim::Placement> result;
    const QList<Screen> all = Screens::screens();
    // Without any screen, fits starts false and every item lands nowhere.
    const std::optional<Screen> bar = all.isEmpty() ? std::nullopt : std::optional<Screen>(all.first());
    const double room = bar ? roomOn(*bar, appMenusWidth) : 0;
    double used = 0;
    bool fits = bool(bar);
    // Entries are in bar order, and used accumulates from the right edge, so the first entry is
    // the rightmost. A hidden item takes no width but still gets a placement. An other-app entry
    // takes width but gets none. Once fits turns false it stays false, so every later entry is off
    // the bar too. For example, with a room of 900 and widths 300, 400 and 250, used becomes 300,
    // 700 and 950, and the third is not visible. The 1e-9 absorbs rounding.
    for (const Entry& entry : entries) {
        const bool shown = !entry.item || entry.item->isVisible();
        const double width = entry.item ? entry.item->width() : entry.otherWidth;
        if (shown) {
            used += width;
            fits = fits && used <= room + 1e-9;
        }
        if (!entry.item)
            continue;
        sim::Placement place;
        place.visible = shown && fits;
        if (place.visible) {
            const QRectF screen = bar->frame;
            place.frame = QRectF(screen.right() - used, screen.bottom() - StatusItem::thickness, width,
                                 StatusItem::thickness);
        } else {
            // An item that does not fit keeps its width and row height, so a caller can still
            // match it by size.
            place.frame = QRectF(nowhere, nowhere, width, StatusItem::thickness);
        }
        result[entry.item] = place;
    }
    return result;
}

void StatusBarState::relayout()
{
    const auto next = layout();
    // didMove goes out for an item seen for the first time or whose top-left changed; the
    // occlusion change goes out only for known items whose visibility flipped.
    for (const auto& [item, place] : next) {
        const auto old = placed.find(item);
        const bool known = old != placed.end();
        if (!known || old->second.frame.topLeft() != place.frame.topLeft())
            announce(WindowNotifications::didMove, item->windowNumber());
        if (known && old->second.visible != place.visible)
            announce(WindowNotifications::didChangeOcclusionState, item->windowNumber());
        // The preferred position is written only the first time a visible item with an autosave
        // name finds no value, and is never overwritten afterwards. A visible placement implies at
        // least one screen, so all.first() has a screen.
        if (place.visible && !item->autosaveName().isEmpty()) {
            PreferenceDomain& defaults = PreferenceDomain::standard();
            const QString key = preferredPositionKey(item->autosaveName());
            if (!defaults.object(key).isValid()) {
                const QList<Screen> all = Screens::screens();
                defaults.setDouble(key, all.first().frame.right() - place.frame.right());
            }
        }
    }
    // Replaced whole, so items that left the entries drop out.
    placed = next;
}

// --- public platform calls ------------------------------------------------------

qint64 WindowNotifications::object()
{
    return StatusBarState::shared().deliveringWindow;
}

qint64 StatusBarWindow::windowNumber() const
{
    return item_->windowNumber();
}

QRectF StatusBarWindow::frame() const
{
    const auto all = StatusBarState::shared().layout();
    const auto found = all.find(item_);
    // An item missing from the layout gets a zero-size frame far off every screen.
    return found == all.end() ? QRectF(nowhere, nowhere, 0, 0) : found->second.frame;
}

bool StatusBarWindow::occlusionVisible() const
{
    const auto all = StatusBarState::shared().layout();
    const auto found = all.find(item_);
    return found != all.end() && found->second.visible;
}

bool StatusBarWindow::isVisible() const
{
    return item_->isVisible();
}

std::optional<Screen> StatusBarWindow::screen() const
{
    return sim::screenHoldingMostOf(frame(), sim::ScreenPart::frame);
}

quint64 StatusBarWindow::occlusionState() const
{
    // The base bits are always present; the visible bit is added only while the layout shows the
    // item.
    return occlusionStateBase | (occlusionVisible() ? occlusionStateVisible : 0);
}

QSizeF StatusBarButton::intrinsicContentSize() const
{
    return {intrinsicContentWidth(), StatusItem::thickness};
}

QRectF StatusBarButton::frame() const
{
    return {0, 0, item_->width(), StatusItem::thickness};
}

QRectF StatusBarButton::imageRect(const QRectF& bounds) const
{
    if (image_.isNull())
        return {};
    // The image is sized in points (pixels divided by the device pixel ratio), padded on the left
    // and centred vertically, as snapshot draws it.
    const QSizeF size = QSizeF(image_.size()) / image_.devicePixelRatio();
    return {QPointF(bounds.x() + buttonPadding, bounds.y() + (bounds.height() - size.height()) / 2), size};
}

QRectF StatusBarButton::titleRect(const QRectF& bounds) const
{
    if (title().isEmpty())
        return {};
    // The title starts after the image, as snapshot() draws it.
    const double left = bounds.x() + buttonPadding + imageRect(bounds).width();
    return {left, bounds.y(), std::max(0.0, bounds.right() - left), bounds.height()};
}

void StatusBarButton::changed()
{
    // The title, image and font decide the intrinsic width, so the bar is laid out again before
    // the tray is told.
    StatusBarState::shared().relayout();
    updateTray(*item_);
}

void StatusBarButton::setTitle(const OneLineText::Quote& title)
{
    title_ = title;
    changed();
}

void StatusBarButton::setImage(const QImage& image)
{
    image_ = image;
    changed();
}

void StatusBarButton::setIconForm(const QImage& image)
{
    // The icon form and the tooltip affect only the tray, never the width, so no relayout is
    // needed.
    iconForm_ = image;
    updateTray(*item_);
}

void StatusBarButton::setToolTip(const QString& toolTip)
{
    toolTip_ = toolTip;
    updateTray(*item_);
}

void StatusBarButton::setFont(const QFont& font)
{
    font_ = font;
    changed();
}

double StatusBarButton::intrinsicContentWidth() const
{
    // Padding on both sides, plus the image in points, plus the shown title's width, rounded up.
    // For example, padding 8, a 36-pixel image at ratio 2 (18) and a title 41.3 wide give 67.3,
    // which becomes 68.
    double width = 2 * buttonPadding;
    if (!image_.isNull())
        width += image_.width() / image_.devicePixelRatio();
    if (!title().isEmpty())
        width += OneLineText::width(OneLineText::shown(title_), QFontMetricsF(font_));
    return std::ceil(width);
}

QString StatusBarButton::displayedTitle() const
{
    if (title().isEmpty())
        return QString();
    // The title's room is what the item's width leaves after the padding and the image; it may be
    // negative for a fixed, narrow length.
    double room = item_->width() - 2 * buttonPadding;
    if (!image_.isNull())
        room -= image_.width() / image_.devicePixelRatio();
    // The bar draws one line.
    const QString line = OneLineText::shown(title_);
    const QFontMetricsF metrics(font_);
    // A title that fits within 0.5 is shown whole. Past that, only truncatingTail elides it; other
    // modes return the full line, and snapshot's drawText clips it to the rect.
    if (OneLineText::width(line, metrics) <= room + 0.5)
        return line;
    if (lineBreakMode_ == LineBreakMode::truncatingTail)
        return OneLineText::elided(title_, metrics, std::max(0.0, room));
    return line;
}

StatusBarWindow* StatusBarButton::window() const
{
    // Null while the item is marked windowless through setWindowless.
    if (StatusBarState::shared().windowless.count(item_))
        return nullptr;
    return &item_->window_;
}

void StatusBarButton::performClick()
{
    click(CurrentEvent{EventType::leftMouseUp, 0});
}

void StatusBarButton::click(const CurrentEvent& event)
{
    // A menu takes precedence over the action and opens for any event type, at the top-left of the
    // item's current frame.
    if (Menu* menu = item_->menu()) {
        const QRectF frame = item_->window_.frame();
        menu->popUp(QPointF(frame.left(), frame.top()));
        return;
    }
    const bool left = event.type == EventType::leftMouseUp;
    const bool right = event.type == EventType::rightMouseUp;
    // The action runs only when the release's kind is in sendActionOn_.
    if (!action_ || !((left && (sendActionOn_ & leftMouseUpMask)) || (right && (sendActionOn_ & rightMouseUpMask))))
        return;
    const std::optional<CurrentEvent> outer = Application::currentEvent();
    // The click is the current event while the action runs, and the outer one is restored
    // afterwards. The action is copied first, so the action may replace action_ while it runs.
    sim::setCurrentEvent(event);
    const auto action = action_;
    action();
    sim::setCurrentEvent(outer);
}

QImage StatusBarButton::snapshot(double scale) const
{
    // At least one point wide, so the image is never empty. The title is drawn in white after the
    // image.
    const double width = std::max(1.0, item_->width());
    QImage image(QSize(int(std::ceil(width * scale)), int(std::ceil(StatusItem::thickness * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    double x = buttonPadding;
    if (!image_.isNull()) {
        const QSizeF size = QSizeF(image_.size()) / image_.devicePixelRatio();
        painter.drawImage(QRectF(QPointF(x, (StatusItem::thickness - size.height()) / 2), size), image_);
        x += size.width();
    }
    const QString shown = displayedTitle();
    if (!shown.isEmpty()) {
        painter.setFont(font_);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(x, 0, width - x, StatusItem::thickness), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
    return image;
}

StatusItem::StatusItem(double length)
    : length_(length)
    , windowNumber_(StatusBarState::shared().nextWindowNumber++)
{
    auto& state = StatusBarState::shared();
    // Appended, so each newer item sits left of the earlier ones.
    state.entries.append({this, 0, 0});
    state.relayout();
    makeTray(*this);
}

StatusItem::~StatusItem()
{
    auto& state = StatusBarState::shared();
    // Clears the open menu only when it is this item's own menu.
    if (state.openMenu && state.openMenu == menu_)
        state.openMenu = nullptr;
    state.entries.removeIf([this](const StatusBarState::Entry& entry) { return entry.item == this; });
    state.placed.erase(this);
    state.windowless.erase(this);
    state.trayGeometries.erase(this);
    if (state.tray)
        state.tray->remove(*this);
    // Runs after removal, so items further left move right and get didMove.
    state.relayout();
}

void StatusItem::setLength(double length)
{
    length_ = length;
    StatusBarState::shared().relayout();
}

void StatusItem::setVisible(bool visible)
{
    visible_ = visible;
    StatusBarState::shared().relayout();
    updateTray(*this);
}

void StatusItem::setAutosaveName(const QString& name)
{
    autosaveName_ = name;
    StatusBarState::shared().relayout();
}

double StatusItem::width() const
{
    // A negative length means the button's intrinsic width decides.
    return length_ >= 0 ? length_ : button_.intrinsicContentWidth();
}

// --- controls ------------------------------------------------------------------------

QImage sim::trayImage(const StatusItem& item)
{
    const StatusBarButton& button = *item.button();
    if (!button.iconForm().isNull())
        return button.iconForm();
    return button.image().isNull() ? button.snapshot(2) : button.image();
}

void sim::setAppMenusWidth(double points)
{
    StatusBarState::shared().appMenusWidth = points;
    StatusBarState::shared().relayout();
}

double sim::statusBarRoom()
{
    const QList<Screen> all = Screens::screens();
    return all.isEmpty() ? 0 : roomOn(all.first(), StatusBarState::shared().appMenusWidth);
}

// Prepending puts other apps' items before the app's own, at the bar's right end; ids only
// increase.
int sim::addOtherStatusItem(double width)
{
    auto& state = StatusBarState::shared();
    const int id = state.nextOtherID++;
    state.entries.prepend({nullptr, id, width});
    state.relayout();
    return id;
}

void sim::removeOtherStatusItem(int id)
{
    auto& state = StatusBarState::shared();
    state.entries.removeIf([id](const StatusBarState::Entry& entry) { return !entry.item && entry.otherID == id; });
    state.relayout();
}

QList<StatusItem*> sim::statusItems()
{
    QList<StatusItem*> result;
    for (const auto& entry : StatusBarState::shared().entries) {
        if (entry.item)
            result.append(entry.item);
    }
    return result;
}

void sim::clickStatusButton(StatusItem& item, EventType type, quint64 modifierFlags)
{
    item.button()->click(CurrentEvent{type, modifierFlags});
}

void sim::setWindowless(StatusItem& item, bool windowless)
{
    if (windowless)
        StatusBarState::shared().windowless.insert(&item);
    else
        StatusBarState::shared().windowless.erase(&item);
}

void sim::postWindowMove(qint64 windowNumber)
{
    // Delivered at once, unlike the deferred notifications that relayout schedules.
    deliver(WindowNotifications::didMove, windowNumber);
}

void sim::setTray(std::unique_ptr<Tray> tray)
{
    StatusBarState::shared().tray = std::move(tray);
}

void sim::setTrayIconGeometry(const StatusItem& item, const std::optional<QRect>& geometry)
{
    auto& state = StatusBarState::shared();
    if (geometry)
        state.trayGeometries[&item] = *geometry;
    else
        state.trayGeometries.erase(&item);
}

Menu* sim::openMenu()
{
    return StatusBarState::shared().openMenu;
}

Popover* sim::shownPopover()
{
    const auto& shown = StatusBarState::shared().shownPopovers;
    // The last entry in shownPopovers.
    return shown.isEmpty() ? nullptr : shown.last();
}

void sim::clickOutsidePopovers()
{
    // Iterates a copy, so a popover that leaves shownPopovers when closed does not disturb the
    // loop.
    const QList<Popover*> shown = StatusBarState::shared().shownPopovers;
    for (Popover* popover : shown) {
        if (popover->behavior() == Popover::Behavior::transient)
            popover->performClose();
    }
}

} // namespace platform
