/*
 * Works out the ordered list of global hotkey bindings from the settings and the desktops, and
 * answers what a press of a combination reaches. The order is the five global hotkeys, each
 * desktop's own shortcut, then for each n the number shortcut and the move shortcut. A set of
 * own-shortcut display texts filters out number shortcuts that show the same text. pressed(),
 * goesTo(), keyFor() and digitKeyFor() all build on firstOf(). They ask HotkeyCenter which
 * combinations the system refused, so their answers follow the last registration.
 */
#include "switching/HotkeyPlan.h"

#include "store/Settings.h"
#include "switching/HotkeyCenter.h"

#include <QSet>
#include <QString>

namespace {

using Action = HotkeyPlan::Action;
using Binding = HotkeyPlan::Binding;

void addIfSet(std::vector<Binding>& bindings, const std::optional<Hotkey>& hotkey, Action action)
{
    if (hotkey)
        bindings.push_back({*hotkey, action, 0, 0});
}

// Whether running binding switches to desktop.
bool reaches(const Binding& binding, const Desktop& desktop)
{
    // Only the two switching actions reach a desktop. Jump-back and next/previous count as
    // reaching none, wherever they would land.
    switch (binding.action) {
    case Action::ownShortcut:
        return binding.desktopID == desktop.id();
    case Action::numberShortcut:
        return binding.number == desktop.number;
    default:
        return false;
    }
}

} // namespace

HotkeyPlan::HotkeyPlan(const Settings& settings, const QList<Desktop>& desktops)
{
    addIfSet(bindings_, settings.switcherHotkey(), Action::quickSwitcher);
    addIfSet(bindings_, settings.jumpBackHotkey(), Action::jumpBack);
    addIfSet(bindings_, settings.nextHotkey(), Action::nextDesktop);
    addIfSet(bindings_, settings.prevHotkey(), Action::previousDesktop);
    addIfSet(bindings_, settings.presentationHotkey(), Action::presentation);

    QSet<QString> taken;
    for (const Desktop& desktop : desktops) {
        if (const auto own = desktop.hotkey()) {
            // Compared by display text rather than by Hotkey equality.
            taken.insert(own->display());
            bindings_.push_back({*own, Action::ownShortcut, desktop.id(), 0});
        }
    }

    const quint32 modifiers = settings.directJumpModifiers();
    // Runs n from 1 up to Hotkey::digitLimit. Number and move bindings alternate in that order.
    for (qint64 n = 1; n <= Hotkey::digitLimit; ++n) {
        if (settings.directJumpEnabled()) {
            // A desktop's own shortcut keeps a combination it shares, by the
            // text both show.
            const auto number = Hotkey::digit(n, modifiers);
            if (number && !taken.contains(number->display()))
                bindings_.push_back({*number, Action::numberShortcut, 0, n});
        }
        if (settings.moveWindowEnabled()) {
            // Move shortcuts add Shift to the number modifiers and are not checked against the own
            // shortcuts. If they share a combination, the own shortcut registers earlier and wins.
            if (const auto move = Hotkey::digit(n, modifiers | Hotkey::shiftKey))
                bindings_.push_back({*move, Action::moveWindow, 0, n});
        }
    }
}

std::optional<HotkeyPlan::Binding> HotkeyPlan::firstOf(const Hotkey& hotkey) const
{
    for (const Binding& binding : bindings_) {
        // The first binding in plan order is the one the system accepts, since later duplicates
        // are refused.
        if (binding.hotkey == hotkey)
            return binding;
    }
    return std::nullopt;
}

std::optional<HotkeyPlan::Binding> HotkeyPlan::pressed(const Hotkey& hotkey) const
{
    // The later ones of a combination never get it; a combination held
    // elsewhere reaches none of them.
    const auto first = firstOf(hotkey);
    if (!first || HotkeyCenter::shared().isRefused(hotkey))
        return std::nullopt;
    return first;
}

bool HotkeyPlan::goesTo(const Hotkey& hotkey, const Desktop& desktop) const
{
    const auto binding = pressed(hotkey);
    return binding && reaches(*binding, desktop);
}

std::optional<HotkeyPlan::DesktopKey> HotkeyPlan::keyFor(const Desktop& desktop) const
{
    // The own shortcut is shown only if pressing it switches here. An earlier global binding of
    // the same combination, or a refusal, hides it.
    if (const auto own = desktop.hotkey(); own && goesTo(*own, desktop))
        return DesktopKey{*own, true};
    // A desktop has at most one number shortcut.
    for (const Binding& binding : bindings_) {
        if (binding.action == Action::numberShortcut && binding.number == desktop.number)
            return goesTo(binding.hotkey, desktop) ? std::optional(DesktopKey{binding.hotkey, false}) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<Hotkey> HotkeyPlan::digitKeyFor(const Desktop& desktop) const
{
    // Modifiers 0 give the bare digit; Hotkey::digit can return none.
    const auto digit = Hotkey::digit(desktop.number, 0);
    // A binding that goes to this desktop anyway keeps the promise.
    if (!digit || !firstOf(*digit) || goesTo(*digit, desktop))
        return digit;
    return std::nullopt;
}
