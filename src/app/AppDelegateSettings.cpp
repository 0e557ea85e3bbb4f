// The delegate's subscriptions and what it does when settings, names,
// Accessibility trust or the update offer change.
#include "app/AppDelegate.h"

#include "engine/SpaceEngine.h"
#include "menubar/StatusBarController.h"
#include "missioncontrol/MissionControlOverlay.h"
#include "store/KeyNames.h"
#include "store/LogFile.h"
#include "store/Settings.h"
#include "store/Timers.h"
#include "surfaces/NotchName.h"
#include "surfaces/SpaceHover.h"
#include "switching/Accessibility.h"
#include "switching/HotkeyBindings.h"
#include "switching/SystemShortcuts.h"
#include "ui/HostedWindow.h"

#include <QPointer>

namespace {

// Posted by settingsDidChange when presentation mode flips; subscribeToMetadata observes it to
// re-apply the hotkey bindings.
const QString metaChanged = QStringLiteral("Tessaroom.spaceMetaChanged");

} // namespace

// --- subscriptions -------------------------------------------------------------

void AppDelegate::subscribe()
{
    // Read before the settings subscription exists, so the first change of
    // presentation mode after launch is seen as a change.
    presenting_ = settings_.presenting();
    // subscribeToTrust delivers the current trust at once, so trustChanged can already run during
    // subscribe.
    subscribeToSettings();
    subscribeToMetadata();
    subscribeToTrust();
    // The tile dropped by the bar, or back: a label may now stand in for it.
    QPointer<AppDelegate> self(this);
    // The returned observer is kept in subscriptions_ for as long as it is held there; the
    // QPointer keeps a late notification from touching a destroyed delegate.
    subscriptions_.push_back(platform::NotificationCenter::defaultCenter().observe(
        MenuBarNotifications::tileChanged(), [self] {
            if (self)
                self->watchMissionControl();
        }));
    subscribeToUpdates();
}

void AppDelegate::subscribeToSettings()
{
    QPointer<AppDelegate> self(this);
    // Each change bumps the generation, and the delayed call runs only if no later change came.
    // For example, three changes inside settingsDebounce make generations 1, 2 and 3; the calls
    // for 1 and 2 find 3 and return, and only the third runs settingsDidChange.
    connections_.push_back(connect(&settings_, &Settings::objectWillChange, this, [self] {
        if (!self)
            return;
        // Only the last change of a burst runs the sink.
        const quint64 generation = ++self->settingsGeneration_;
        runAfter(settingsDebounce, [self, generation] {
            if (self && self->settingsGeneration_ == generation)
                self->settingsDidChange();
        });
    }));
}

void AppDelegate::subscribeToMetadata()
{
    QPointer<AppDelegate> self(this);
    // Every post of metaChanged, the one from settingsDidChange included, re-applies the hotkey
    // bindings.
    subscriptions_.push_back(platform::NotificationCenter::defaultCenter().observe(metaChanged, [self] {
        if (self)
            self->hotkeys().apply();
    }));
}

void AppDelegate::subscribeToTrust()
{
    QPointer<AppDelegate> self(this);
    // Repeats are dropped: trustChanged runs only when the value differs from lastTrusted_, both
    // for the first value delivered below and for later signals.
    auto deliver = [self](bool trusted) {
        if (!self || self->lastTrusted_ == trusted)
            return;
        self->lastTrusted_ = trusted;
        self->trustChanged(trusted);
    };
    connections_.push_back(connect(&access_, &Accessibility::trustedChanged, this, deliver));
    // The current value arrives at once, as with a publisher.
    deliver(access_.trusted());
}

// --- settings and presentation -----------------------------------------------


void AppDelegate::applySettings()
{
    // The tile is rendered last, after the hotkeys, hover, Mission Control watch and notch label
    // are applied, so it draws their new state.
    hotkeys().apply();
    if (settings_.hoverEnabled())
        hover().start();
    else
        hover().stop();
    watchMissionControl();
    notch().start();
    if (statusBar_)
        statusBar_->render();
}

void AppDelegate::watchMissionControl()
{
    // Also for notch labels alone, the one standing in for a dropped tile
    // included: labels hide while Mission Control is open.
    const NotchName& label = notch();
    // Without a tilePresence callback the tile is taken to be in the bar. The overlay runs when
    // either Mission Control labels or a notch label would show, and stops only when neither
    // would.
    const NotchName::Tile presence = label.tilePresence ? label.tilePresence() : NotchName::Tile::inBar;
    if (settings_.mcLabelsEnabled()
        || NotchName::shouldShow(settings_.notchEnabled(), settings_.notchStandsIn(), presence, false))
        overlay_->start();
    else
        overlay_->stop();
}

void AppDelegate::settingsDidChange()
{
    // Starting the notch label refreshes it and the tile is redrawn after it,
    // so applying is all the label and the tile need here.
    applySettings();
    const bool now = settings_.presenting();
    // presenting_ holds the last value seen, so a debounced change that left presentation mode as
    // it was ends here without a post, log line or toast.
    if (presenting_ == now)
        return;
    presenting_ = now;
    platform::NotificationCenter::defaultCenter().post(metaChanged);
    LogFile::switches().write(QStringLiteral("presentation mode ") + (now ? QStringLiteral("on") : QStringLiteral("off")));
    if (now) {
        // The hint names the presentation hotkey when one is set; otherwise it points to the tile.
        const std::optional<Hotkey> hotkey = settings_.presentationHotkey();
        const QString hint = hotkey ? QStringLiteral(" Press ") + hotkey->display() + QStringLiteral(" again to bring them back.")
                                    : QStringLiteral(" Turn it off from the menu bar tile.");
        toast(QStringLiteral("Presentation mode: every desktop shows as its number.") + hint,
              QStringLiteral("eye.slash.fill"), 3.5);
    } else {
        toast(QStringLiteral("Presentation mode off. Your names are back."), QStringLiteral("eye.fill"), 2.0);
    }
}

void AppDelegate::trustChanged(bool trusted)
{
    // Losing trust is only recorded; a later return of trust then relaunches the app.
    if (!trusted) {
        sawUntrusted_ = true;
        return;
    }
    const bool wasMissing = sawUntrusted_;
    QPointer<AppDelegate> self(this);
    // Runs once: autoEnabledShortcuts is set on both paths below. The count is the number of
    // desktops, capped at SystemShortcuts::desktopLimit.
    if (access_.trusted() && settings_.nativeSwitching() && !settings_.autoEnabledShortcuts()) {
        const qint64 count = std::min<qint64>(engine_.desktops().size(), SystemShortcuts::desktopLimit);
        // No desktops, or enough shortcuts already on (say 3 desktops with 3 enabled), just marks
        // the work done without touching the system.
        if (count < 1 || SystemShortcuts::enabledDesktopCount() >= count) {
            settings_.setAutoEnabledShortcuts(true);
        } else {
            SystemShortcuts::enableDesktopShortcuts(count);
            settings_.setAutoEnabledShortcuts(true);
            const QString label = KeyNames::digitName(count).value_or(QString::number(count));
            // The toast waits shortcutsToastDelay; the label is the digit's key name when KeyNames
            // has one, else the plain number.
            runAfter(shortcutsToastDelay, [self, label] {
                if (self)
                    self->toast(QStringLiteral("Turned on macOS shortcuts \u23031\u2013\u2303") + label
                                    + QStringLiteral(" so switching is instant (the Dock restarted to load them). "
                                                     "Change any time in System Settings \u2192 Keyboard."),
                                QStringLiteral("keyboard"), 5.0);
            });
        }
    }
    if (statusBar_)
        statusBar_->render();
    // Trust that came back after being seen missing relaunches once. The toast lasts as long as
    // the delay before the relaunch, and the early return skips closing onboarding.
    if (wasMissing) {
        toast(QStringLiteral("Accessibility is on. Tessaroom restarts once so switching is instant."),
              QStringLiteral("checkmark.circle.fill"), accessRelaunchDelay);
        runAfter(accessRelaunchDelay, [self] {
            if (self)
                self->relaunchFromBundle();
        });
        return;
    }
    // Trust granted while onboarding is open closes the window after welcomeCloseDelay and records
    // onboarding as dismissed.
    if (onboardingWindow_ && onboardingWindow_->isVisible()) {
        runAfter(welcomeCloseDelay, [self] {
            if (!self)
                return;
            self->onboardingWindow_->close();
            self->settings_.setOnboardingDismissed(true);
        });
    }
}

void AppDelegate::updateAvailable(const QString& version)
{
    // Each version is announced once: the last one toasted is kept in settings and compared here.
    if (version == settings_.updateAnnounced())
        return;
    settings_.setUpdateAnnounced(version);
    toast(QStringLiteral("Tessaroom ") + version + QStringLiteral(" is out. Get it from the menu bar tile."),
          QStringLiteral("arrow.down.circle.fill"), 4.0);
}

void AppDelegate::missionControlClosedWithoutAccess()
{
    // nudgedAboutAccess_ is a member, so this toast shows at most once per delegate.
    if (nudgedAboutAccess_)
        return;
    nudgedAboutAccess_ = true;
    toast(QStringLiteral("Names in Mission Control need Accessibility access. Turn it on from the menu bar item."),
          QStringLiteral("exclamationmark.triangle.fill"), 4.0);
}

