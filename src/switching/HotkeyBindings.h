#pragma once

#include "switching/HotkeyPlan.h"

#include <QString>

#include <functional>

class AppActions;

// Registers the global hotkeys of the plan the settings and the desktops make
// (HotkeyPlan: the five global hotkeys, each desktop's own shortcut, the
// number shortcuts for desktops 1...10 and the move-window shortcuts) and
// gives each its action. Registers everything anew only when something that
// matters has changed.
class HotkeyBindings {
public:
    static constexpr double moveToastDuration = 1.4;

    explicit HotkeyBindings(AppActions& app);
    HotkeyBindings(const HotkeyBindings&) = delete;
    HotkeyBindings& operator=(const HotkeyBindings&) = delete;

    void apply();

private:
    QString currentSignature() const;
    std::function<void()> action(const HotkeyPlan::Binding& binding);

    AppActions& app_;
    QString signature_;
};
