#pragma once

#include "engine/Desktop.h"
#include "store/Hotkey.h"

#include <QList>

#include <optional>
#include <vector>

class Settings;

// Every global hotkey the app binds, worked out from the settings and the
// desktops in the order the bindings register them: the five global hotkeys,
// each desktop's own shortcut, then for n = 1...10 number shortcut n (left
// out when an own shortcut shows the same text) and move shortcut n.
//
// The system refuses a combination that is already registered, so a press
// runs the first binding of its combination, or none when the system refused
// every one. The keys shown beside a desktop (menu, popover, settings, Quick
// Switcher) are read from here, and the bindings register from here, so a
// key is shown only where a press of it goes.
class HotkeyPlan {
public:
    enum class Action {
        quickSwitcher,
        jumpBack,
        nextDesktop,
        previousDesktop,
        presentation,
        ownShortcut,
        numberShortcut,
        moveWindow,
    };

    struct Binding {
        Hotkey hotkey;
        Action action = Action::quickSwitcher;
        // ownShortcut: the desktop's space id; 0 otherwise.
        quint64 desktopID = 0;
        // numberShortcut and moveWindow: the desktop number, 1...10; 0 otherwise.
        qint64 number = 0;
    };

    // The key shown beside a desktop; own tells the desktop's own shortcut
    // from the number shortcut it has by its number.
    struct DesktopKey {
        Hotkey hotkey;
        bool own = false;
        friend bool operator==(const DesktopKey&, const DesktopKey&) = default;
    };

    HotkeyPlan(const Settings& settings, const QList<Desktop>& desktops);

    // In registration order, the ones the system will refuse included.
    const std::vector<Binding>& bindings() const { return bindings_; }

    // The binding a press of hotkey runs: the first of its combination,
    // unless the system refused that combination. None when nothing of the
    // app's holds it.
    std::optional<Binding> pressed(const Hotkey& hotkey) const;

    // The desktop's own shortcut while a press of it switches there; else its
    // number shortcut while that does; else none.
    std::optional<DesktopKey> keyFor(const Desktop& desktop) const;

    // The bare digit key of the desktop's number (1...9, 0 for 10) unless a
    // binding takes that press before a window of the app sees it: the key
    // the Quick Switcher offers while nothing is typed.
    std::optional<Hotkey> digitKeyFor(const Desktop& desktop) const;

private:
    // The first binding of hotkey's combination, refused or not.
    std::optional<Binding> firstOf(const Hotkey& hotkey) const;
    // Whether a press of hotkey switches to desktop.
    bool goesTo(const Hotkey& hotkey, const Desktop& desktop) const;

    std::vector<Binding> bindings_;
};
