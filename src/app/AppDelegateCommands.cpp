// The commands views call (AppCommands) and the toast the hotkey bindings ask for.
#include "app/AppDelegate.h"

#include "debug/DebugTools.h"
#include "engine/SpaceEngine.h"
#include "menubar/MenuPopoverController.h"
#include "menubar/StatusBarController.h"
#include "missioncontrol/MissionControlOverlay.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsServices.h"
#include "settings/SettingsView.h"
#include "store/LogFile.h"
#include "store/Settings.h"
#include "surfaces/NotchName.h"
#include "surfaces/QuickSwitcher.h"
#include "surfaces/SpaceHover.h"
#include "surfaces/SwitchHUD.h"
#include "switching/Accessibility.h"
#include "ui/HostedWindow.h"

#include <QPointer>

// A page, when given, is set on the model before the window is built or shown, so the view opens
// on it. access_ is refreshed on every call, not only the first, before the window is shown.
void AppDelegate::openSettings(std::optional<SettingsPage> page)
{
    if (page)
        settingsModel_->setPage(*page);
    // The window is built on the first call only; later calls show the same window and the same
    // view over settingsModel_.
    if (!settingsWindow_) {
        QWidget* root = AppEnvironment::withAppEnvironment(
            new SettingsView(*settingsModel_, SettingsServices::shared()), *this);
        settingsWindow_ = std::make_unique<HostedWindow>(root, std::nullopt, settingsAutosaveName, true);
    }
    access_.refresh(false);
    settingsWindow_->show();
}

void AppDelegate::showOnboarding()
{
    if (!onboardingWindow_) {
        // The done callback may run after the delegate is gone; the QPointer turns it into a no-op
        // then, and it also does nothing once the onboarding window has been reset.
        QPointer<AppDelegate> self(this);
        auto* view = new OnboardingView(settings_, access_, [self] {
            if (self && self->onboardingWindow_)
                self->onboardingWindow_->close();
        });
        onboardingWindow_ = std::make_unique<HostedWindow>(AppEnvironment::withAppEnvironment(view, *this),
                                                           QSizeF(OnboardingView::windowSize));
    }
    onboardingWindow_->show();
}

void AppDelegate::openMissionControl()
{
    MissionControlOverlay::openMissionControl();
}

void AppDelegate::toggleQuickSwitcher()
{
    switcher_->toggle();
}

// Null when there is no notch surface or it has no visible label.
const QWidget* AppDelegate::notchLabelView() const
{
    return notch_ ? notch_->visibleLabelView() : nullptr;
}

// The tile's button wins while the tile is visible; otherwise the visible notch label is used.
// With no statusBar_ there is no anchor at all, even when a notch label shows.
std::optional<QRectF> AppDelegate::popoverAnchor() const
{
    if (!statusBar_)
        return std::nullopt;
    if (statusBar_->isTileVisible()) {
        if (platform::StatusBarButton* button = statusBar_->button())
            return MenuPopoverController::anchorOf(*button);
    }
    if (const QWidget* label = notchLabelView())
        return MenuPopoverController::anchorOf(label);
    return std::nullopt;
}

void AppDelegate::togglePopover()
{
    const std::optional<QRectF> anchor = popoverAnchor();
    // With nowhere to anchor the popover, or no popover controller, the command still does
    // something: the settings window opens instead.
    if (!anchor || !popover_) {
        openSettings(std::nullopt);
        return;
    }
    // statusBar_ is non-null here because an anchor exists. The line is logged only when the
    // popover is about to open, not close, and is anchored to the notch label because the tile is
    // hidden.
    if (!statusBar_->isTileVisible() && !popover_->isShown())
        LogFile::switches().write(QStringLiteral("popover from the notch label"));
    popover_->toggle(*anchor);
}

void AppDelegate::showPopover(const PopoverPage& page)
{
    const std::optional<QRectF> anchor = popoverAnchor();
    if (!anchor || !popover_) {
        openSettings(std::nullopt);
        return;
    }
    popover_->show(*anchor, page);
}

void AppDelegate::closePopover()
{
    if (popover_)
        popover_->close();
}

void AppDelegate::switchTo(const Desktop& desktop)
{
    // Gone before the screen changes.
    if (popover_)
        popover_->closeWithoutAnimation();
    engine_.switchTo(desktop, QStringLiteral("popover"));
}

// Same as the plain switch, but the engine also activates thenActivate once on that desktop; the
// popover closes first for the same reason.
void AppDelegate::switchTo(const Desktop& desktop, const SpaceApp& thenActivate)
{
    if (popover_)
        popover_->closeWithoutAnimation();
    engine_.switchToThenActivate(desktop, thenActivate, QStringLiteral("popover app"));
}

void AppDelegate::previewSwitchTag()
{
    hud_->preview();
}

void AppDelegate::previewHover()
{
    hover().show(std::nullopt, hoverPreviewPin);
}

void AppDelegate::previewNotchName()
{
    notch().showPreview(NotchName::defaultPreviewSeconds);
}

void AppDelegate::togglePresentation()
{
    // Only the flag flips here; settingsDidChange sees the new value after the debounce and posts,
    // logs and toasts the change.
    settings_.changePresenting([](bool& on) { on = !on; });
}

QString AppDelegate::diagnosticsText()
{
    const QString report = DebugTools::diagnosticsText(debugEnvironment());
    // The log tail is limited by the 6000 passed to tail and follows a separator line, after the
    // debug report.
    return report + QStringLiteral("\n--- mission-control.log (tail) ---\n") + LogFile::missionControl().tail(6000);
}

void AppDelegate::toast(const platform::OneLineText::Quote& text, const QString& symbol, double duration)
{
    hud_->toast(text, symbol, duration);
}
