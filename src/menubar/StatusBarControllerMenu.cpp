/*
 * Opens the status item's menu on a right click or a control-click and otherwise toggles the
 * popover. Each opening rebuilds the menu from the engine's desktops and the settings: a heading
 * for the active desktop, one item per desktop with its glyph picture and shortcut, then fixed
 * commands. A desktop item keeps only its desktop's id, and `switchTo` looks the desktop up again
 * when the item is chosen. `openMenu` attaches the menu to the status item before clicking its
 * button, and `menuDidClose` detaches it again.
 */
#include "menubar/StatusBarController.h"

#include "engine/SpaceEngine.h"
#include "store/Hotkey.h"
#include "store/Settings.h"
#include "switching/HotkeyPlan.h"
#include "ui/AppCommands.h"
#include "ui/Glyph.h"

namespace {

// Menu pictures kept before the cache starts afresh.
constexpr size_t menuImageLimit = 300;

// An absent hotkey leaves the item as it is, so it shows no key equivalent.
void setKeyEquivalent(platform::MenuItem& item, const std::optional<Hotkey>& hotkey)
{
    if (!hotkey)
        return;
    const Hotkey::MenuEquivalent equivalent = hotkey->menuEquivalent();
    item.keyEquivalent = equivalent.key;
    item.keyEquivalentModifierMask = equivalent.modifierFlags;
}

} // namespace

// A right mouse-up or any event with the control flag opens the menu; a plain click, or no current
// event at all, toggles the popover.
void StatusBarController::clicked()
{
    const std::optional<platform::CurrentEvent> event = platform::Application::currentEvent();
    if (event
        && (event->type == platform::EventType::rightMouseUp
            || (event->modifierFlags & platform::EventFlag::control))) {
        openMenu();
        return;
    }
    commands_.togglePopover();
}

// Cached pictures are found by comparing the handle Glyph::image returns with each stored handle,
// and a match reuses the earlier render without drawing again.
QImage StatusBarController::menuImage(const Desktop& desktop)
{
    const GlyphImagePtr glyph = Glyph::image(desktop, std::nullopt, false, menuTileSize);
    for (const auto& [known, image] : menuImages_) {
        if (known == glyph)
            return image;
    }
    // The cache is emptied whole rather than trimmed, so the 301st distinct glyph starts a fresh
    // list holding only itself.
    if (menuImages_.size() >= menuImageLimit)
        menuImages_.clear();
    menuImages_.emplace_back(glyph, glyph->render(imageScale));
    return menuImages_.back().second;
}

void StatusBarController::addDesktopItem(const Desktop& desktop, const HotkeyPlan& keys)
{
    platform::MenuItem item;
    item.title = desktop.displayName();
    item.image = menuImage(desktop);
    // Only the id travels with the item, so a desktop renamed or removed after the menu was built
    // is looked up afresh when the item is chosen.
    item.representedObject = QVariant::fromValue<quint64>(desktop.id());
    item.state = desktop.isCurrent ? platform::MenuItem::State::on : platform::MenuItem::State::off;
    // Only a key that goes there: an own shortcut another binding holds, or a
    // number shortcut an own shortcut took, shows nothing.
    if (const auto key = keys.keyFor(desktop); key && (key->own || settings_.showShortcutsInMenu()))
        setKeyEquivalent(item, key->hotkey);
    item.action = [this](const platform::MenuItem& sender) { switchTo(sender); };
    menu_.addItem(item);
}

// Removing every item first lets each opening rebuild the menu from scratch without stacking items
// from earlier openings.
void StatusBarController::buildMenu()
{
    menu_.removeAllItems();
    const std::optional<Desktop> active = engine_.activeDesktop();
    if (active) {
        platform::MenuItem heading;
        // The title has three parts, and for desktop number 3 the last one reads "  ·  Desktop 3";
        // the heading is disabled so it cannot be chosen.
        heading.setTitle({QString(), active->displayName(), QStringLiteral("  ·  Desktop ") + QString::number(active->number)});
        heading.image = menuImage(*active);
        heading.enabled = false;
        menu_.addItem(heading);
        menu_.addItem(platform::MenuItem::separator());
    }
    // The plan is built from the same desktop list the loop walks, so keyFor judges each desktop's
    // shortcut against all the others.
    const HotkeyPlan keys(settings_, engine_.desktops());
    for (const Desktop& desktop : engine_.desktops())
        addDesktopItem(desktop, keys);
    menu_.addItem(platform::MenuItem::separator());

    // Wraps a member function as the item's action; the items capture this controller, so they act
    // only while it exists.
    const auto command = [this](const QString& title, void (StatusBarController::*action)()) {
        platform::MenuItem item;
        item.title = title;
        item.action = [this, action](const platform::MenuItem&) { (this->*action)(); };
        return item;
    };
    if (active) {
        // The edit item is only offered when there is an active desktop, and its title quotes that
        // desktop's name.
        platform::MenuItem edit = command(QString(), &StatusBarController::editCurrent);
        edit.setTitle({QStringLiteral("Edit “"), active->displayName(), QStringLiteral("”…")});
        menu_.addItem(edit);
    }
    platform::MenuItem switcher = command(QStringLiteral("Quick Switcher"), &StatusBarController::showSwitcher);
    setKeyEquivalent(switcher, settings_.switcherHotkey());
    menu_.addItem(switcher);
    menu_.addItem(command(QStringLiteral("Open Mission Control"), &StatusBarController::openMissionControl));
    platform::MenuItem presentation =
        command(QStringLiteral("Presentation Mode"), &StatusBarController::togglePresentation);
    presentation.state = settings_.presenting() ? platform::MenuItem::State::on : platform::MenuItem::State::off;
    setKeyEquivalent(presentation, settings_.presentationHotkey());
    menu_.addItem(presentation);
    menu_.addItem(platform::MenuItem::separator());
    platform::MenuItem settingsItem = command(QStringLiteral("Settings…"), &StatusBarController::openSettings);
    // Settings and Quit use fixed key equivalents, unlike the switcher and presentation items,
    // whose keys come from the settings.
    settingsItem.keyEquivalent = QStringLiteral(",");
    menu_.addItem(settingsItem);
    platform::MenuItem quitItem = command(QStringLiteral("Quit Tessaroom"), &StatusBarController::quit);
    quitItem.keyEquivalent = QStringLiteral("q");
    menu_.addItem(quitItem);
}

// The menu is rebuilt before it is attached, so clicking the button always shows the current
// desktops and settings.
void StatusBarController::openMenu()
{
    buildMenu();
    item_->setMenu(&menu_);
    item_->button()->performClick();
}

void StatusBarController::closeMenu()
{
    menu_.cancelTracking();
}

// Pops the menu up at the view's origin without attaching it to the status item.
void StatusBarController::popUpMenu(const QWidget* view)
{
    buildMenu();
    menu_.popUp(view, QPointF(0, 0));
}

void StatusBarController::menuDidClose()
{
    item_->setMenu(nullptr);
}

// An item without a readable id, or one whose desktop no longer exists, does nothing.
void StatusBarController::switchTo(const platform::MenuItem& sender)
{
    bool ok = false;
    const quint64 id = sender.representedObject.toULongLong(&ok);
    if (!ok)
        return;
    if (const std::optional<Desktop> desktop = engine_.desktopWithID(id))
        engine_.switchTo(*desktop, QStringLiteral("menu"));
}

void StatusBarController::editCurrent()
{
    if (const std::optional<Desktop> active = engine_.activeDesktop())
        commands_.showPopover(PopoverPage::edit(*active));
}

void StatusBarController::showSwitcher()
{
    commands_.toggleQuickSwitcher();
}

void StatusBarController::togglePresentation()
{
    commands_.togglePresentation();
}

void StatusBarController::openMissionControl()
{
    commands_.openMissionControl();
}

void StatusBarController::openSettings()
{
    commands_.openSettings(std::nullopt);
}

// Without a termination callback, Quit does nothing.
void StatusBarController::quit()
{
    if (terminate_)
        terminate_();
}
