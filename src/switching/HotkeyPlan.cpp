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
            taken.insert(own->display());
            bindings_.push_back({*own, Action::ownShortcut, desktop.id(), 0});
        }
    }

    const quint32 modifiers = settings.directJumpModifiers();
    for (qint64 n = 1; n <= Hotkey::digitLimit; ++n) {
        if (settings.directJumpEnabled()) {
            // A desktop's own shortcut keeps a combination it shares, by the
            // text both show.
            const auto number = Hotkey::digit(n, modifiers);
            if (number && !taken.contains(number->display()))
                bindings_.push_back({*number, Action::numberShortcut, 0, n});
        }
        if (settings.moveWindowEnabled()) {
            if (const auto move = Hotkey::digit(n, modifiers | Hotkey::shiftKey))
                bindings_.push_back({*move, Action::moveWindow, 0, n});
        }
    }
}

std::optional<HotkeyPlan::Binding> HotkeyPlan::firstOf(const Hotkey& hotkey) const
{
    for (const Binding& binding : bindings_) {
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

std::optional<HotkeyPlan::DesktopKey> HotkeyPlan::keyFor(const Desktop& desktop) const
{
    if (const auto own = desktop.hotkey()) {
        if (const auto binding = pressed(*own); binding && reaches(*binding, desktop))
            return DesktopKey{*own, true};
    }
    for (const Binding& binding : bindings_) {
        if (binding.action != Action::numberShortcut || binding.number != desktop.number)
            continue;
        if (const auto first = pressed(binding.hotkey); first && reaches(*first, desktop))
            return DesktopKey{binding.hotkey, false};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Hotkey> HotkeyPlan::digitKeyFor(const Desktop& desktop) const
{
    const auto digit = Hotkey::digit(desktop.number, 0);
    if (!digit)
        return std::nullopt;
    if (!firstOf(*digit))
        return digit;
    // A binding that goes to this desktop anyway keeps the promise.
    const auto binding = pressed(*digit);
    return binding && reaches(*binding, desktop) ? digit : std::nullopt;
}
