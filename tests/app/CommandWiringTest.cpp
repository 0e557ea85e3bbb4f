/*
 * Tests how the app delegate connects user commands and settings to the menu bar tile, the
 * popover, the notch label, the Mission Control overlay, the Quick Switcher, the hover strip and
 * the settings and welcome windows. Each test changes settings or simulated platform state,
 * launches the delegate and moves the fake clock forward. It then checks the resulting state,
 * mostly through the delegate's accessors. After a settings change, a test advances by
 * AppDelegate::settingsDebounce before checking, so the change has time to reach the components.
 * How much room the tile has comes from the simulated width of the app menus. Callbacks such as
 * onClick and onOpenChange are called directly to stand for user or system events.
 */
#include "AppTest.h"

#include "menubar/MenuPopoverController.h"
#include "menubar/StatusBarController.h"
#include "missioncontrol/MissionControlOverlay.h"
#include "platform/sim/MissionControl.h"
#include "platform/sim/StatusBar.h"
#include "platform/sim/World.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsModel.h"
#include "surfaces/NotchName.h"
#include "surfaces/QuickSwitcher.h"
#include "surfaces/SpaceHover.h"
#include "ui/HostedWindow.h"

#include <QWidget>

namespace {

using platform::sim::World;

// The bar keeps room for the tile unless a test squeezes it.
void squeezeTheBar()
{
    // With this width the tile no longer has room, so a later fit check either compacts or drops
    // it.
    platform::sim::setAppMenusWidth(1512 - 10);
}

} // namespace

// --- tile and popover ------------------------------------------------------------------------

TEST_F(AppTest, LaunchBuildsTheTileAndChecksItsFitHalfASecondLater)
{
    delegate->launch();
    ASSERT_TRUE(delegate->statusBar());
    ASSERT_TRUE(delegate->popover());
    EXPECT_TRUE(delegate->statusBar()->rendered().has_value());
    squeezeTheBar();
    // The fit check runs only after fitCheckDelay, and the extra second lets its outcome settle;
    // either a compact tile or a hidden one is accepted.
    advance(AppDelegate::fitCheckDelay);
    advance(1.0);
    EXPECT_TRUE(delegate->statusBar()->compact() || delegate->statusBar()->tileHidden());
}

TEST_F(AppTest, TheTileRedrawsAfterASettingsChange)
{
    delegate->launch();
    advance(1);
    ASSERT_TRUE(delegate->statusBar()->rendered());
    const MenuBarStyle before = delegate->statusBar()->rendered()->style;
    // The style not currently rendered is chosen, so the redraw is visible whichever style the
    // launch started with.
    const MenuBarStyle other = before == MenuBarStyle::iconOnly ? MenuBarStyle::iconAndName : MenuBarStyle::iconOnly;
    settings.setMenuBarStyle(other);
    advance(AppDelegate::settingsDebounce);
    EXPECT_EQ(delegate->statusBar()->rendered()->style, other);
}

TEST_F(AppTest, ThePopoverTogglesUnderTheTileWithoutALogLine)
{
    delegate->launch();
    advance(1);
    ASSERT_TRUE(delegate->statusBar()->isTileVisible());
    delegate->togglePopover();
    EXPECT_TRUE(delegate->popover()->isShown());
    delegate->togglePopover();
    advance(1);
    EXPECT_FALSE(delegate->popover()->isShown());
    // Toggling from the visible tile writes no notch-label log line.
    EXPECT_FALSE(switchesLog().contains(QStringLiteral("popover from the notch label")));
    EXPECT_FALSE(delegate->settingsWindow());
}

TEST_F(AppTest, WithTheTileDroppedAndNoNotchLabelThePopoverCommandsOpenSettings)
{
    settings.setNotchEnabled(false);
    settings.setNotchStandsIn(false);
    squeezeTheBar();
    delegate->launch();
    advance(5);
    ASSERT_FALSE(delegate->statusBar()->isTileVisible());
    delegate->togglePopover();
    EXPECT_FALSE(delegate->popover()->isShown());
    ASSERT_TRUE(delegate->settingsWindow());
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
    EXPECT_FALSE(switchesLog().contains(QStringLiteral("popover from the notch label")));
}

TEST_F(AppTest, ADroppedTileLetsTheNotchLabelStandInAndHoldThePopover)
{
    settings.setNotchEnabled(false);
    settings.setNotchStandsIn(true);
    squeezeTheBar();
    delegate->launch();
    advance(5);
    ASSERT_FALSE(delegate->statusBar()->isTileVisible());
    ASSERT_TRUE(delegate->notch().isShowing());
    delegate->togglePopover();
    EXPECT_TRUE(delegate->popover()->isShown());
    delegate->togglePopover();
    advance(1);
    EXPECT_FALSE(delegate->popover()->isShown());
    EXPECT_EQ(switchesLog().count(QStringLiteral("popover from the notch label")), 1);
    EXPECT_FALSE(delegate->settingsWindow());
}

TEST_F(AppTest, TheNotchLabelsClicksReachThePopoverAndTheTilesMenu)
{
    settings.setNotchEnabled(true);
    delegate->launch();
    advance(1);
    QWidget* view = delegate->notch().visibleLabelView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(delegate->notch().onClick);
    // A true second argument opens the tile's menu and not the popover; false, below, opens the
    // popover.
    delegate->notch().onClick(view, true);
    EXPECT_FALSE(delegate->popover()->isShown());
    EXPECT_TRUE(delegate->statusBar()->menu().isOpen());
    EXPECT_FALSE(delegate->statusBar()->menu().items().isEmpty());
    delegate->statusBar()->closeMenu();
    delegate->notch().onClick(view, false);
    EXPECT_TRUE(delegate->popover()->isShown());
}

TEST_F(AppTest, MissionControlOpeningHidesTheNotchLabelUntilItCloses)
{
    settings.setNotchEnabled(true);
    delegate->launch();
    advance(1);
    ASSERT_TRUE(delegate->notch().isShowing());
    ASSERT_TRUE(delegate->overlay().onOpenChange);
    // Calling the overlay's callback stands for Mission Control opening; the label hides while it
    // is open and returns when it closes.
    delegate->overlay().onOpenChange(true);
    EXPECT_TRUE(delegate->notch().missionControlOpen());
    EXPECT_FALSE(delegate->notch().isShowing());
    delegate->overlay().onOpenChange(false);
    EXPECT_TRUE(delegate->notch().isShowing());
}

TEST_F(AppTest, TheTileStepsAsideOnlyWhileTheNotchLabelShows)
{
    settings.setNotchEnabled(true);
    // The tile steps aside only while the label shows; turning the notch off brings the tile back.
    settings.setTileHiddenBesideNotch(true);
    delegate->launch();
    advance(1);
    ASSERT_TRUE(delegate->notch().isShowing());
    EXPECT_TRUE(delegate->statusBar()->besideNotch());
    settings.setNotchEnabled(false);
    advance(1);
    EXPECT_FALSE(delegate->statusBar()->besideNotch());
}

TEST_F(AppTest, ShowPopoverOpensThePageAndCloseHidesIt)
{
    delegate->launch();
    advance(1);
    // This requires the shared engine to hold at least two desktops.
    const Desktop second = SpaceEngine::shared().desktops().at(1);
    delegate->showPopover(PopoverPage::edit(second));
    EXPECT_TRUE(delegate->popover()->isShown());
    EXPECT_EQ(delegate->popover()->model().page(), PopoverPage::edit(second));
    delegate->closePopover();
    advance(1);
    EXPECT_FALSE(delegate->popover()->isShown());
}

TEST_F(AppTest, ASwitchFromThePopoverClosesItAtOnceAndLogsItsReason)
{
    delegate->launch();
    advance(1);
    delegate->togglePopover();
    ASSERT_TRUE(delegate->popover()->isShown());
    // The popover closes without any clock advance, but the log line only shows up after time
    // passes; a switch without an app logs "popover", and one with a SpaceApp logs "popover app".
    delegate->switchTo(SpaceEngine::shared().desktops().at(2));
    EXPECT_FALSE(delegate->popover()->isShown());
    advance(3);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("popover")));

    delegate->togglePopover();
    ASSERT_TRUE(delegate->popover()->isShown());
    delegate->switchTo(SpaceEngine::shared().desktops().at(0), SpaceApp{});
    EXPECT_FALSE(delegate->popover()->isShown());
    advance(3);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("popover app")));
}

// --- Mission Control ----------------------------------------------------------------------------

TEST_F(AppTest, TheDetectorRunsWhileLabelsOrTheNotchLabelAreOn)
{
    // The detector polls while either Mission Control labels or the notch label is on, and stops
    // once both are off.
    settings.setMcLabelsEnabled(true);
    settings.setNotchEnabled(false);
    delegate->launch();
    EXPECT_TRUE(delegate->overlay().detector().isPolling());

    settings.setMcLabelsEnabled(false);
    advance(AppDelegate::settingsDebounce);
    EXPECT_FALSE(delegate->overlay().detector().isPolling());

    settings.setNotchEnabled(true);
    advance(AppDelegate::settingsDebounce);
    EXPECT_TRUE(delegate->overlay().detector().isPolling());
}

TEST_F(AppTest, ALabelStandingInForADroppedTileHidesWhileMissionControlIsOpen)
{
    settings.setMcLabelsEnabled(false);
    settings.setNotchEnabled(false);
    delegate->launch();
    advance(1);
    EXPECT_FALSE(delegate->overlay().detector().isPolling());

    // The bar fills up and drops the tile: the label stands in, watched.
    platform::sim::setAppMenusWidth(1512 - 10);
    delegate->statusBar()->checkFit();
    advance(3);
    ASSERT_EQ(delegate->statusBar()->presence(), TilePresence::dropped);
    ASSERT_TRUE(delegate->notch().isShowing());
    // The standing-in label turns polling on even though both settings are off.
    EXPECT_TRUE(delegate->overlay().detector().isPolling());
    platform::sim::MissionControl::shared().open();
    advance(0.5);
    EXPECT_FALSE(delegate->notch().isShowing());
    platform::sim::MissionControl::shared().close();
    advance(0.5);
    EXPECT_TRUE(delegate->notch().isShowing());

    // Room again: nothing shows, nothing is watched.
    platform::sim::setAppMenusWidth(200);
    delegate->statusBar()->checkFit();
    advance(3);
    ASSERT_EQ(delegate->statusBar()->presence(), TilePresence::inBar);
    EXPECT_FALSE(delegate->notch().isShowing());
    EXPECT_FALSE(delegate->overlay().detector().isPolling());
}

TEST_F(AppTest, OpenMissionControlOpensTheSystemApp)
{
    delegate->openMissionControl();
    ASSERT_FALSE(World::shared().openedURLs().isEmpty());
    // The last opened URL is the local file path of the Mission Control app.
    EXPECT_EQ(World::shared().openedURLs().last(), QUrl::fromLocalFile(MissionControlOverlay::missionControlPath));
}

TEST_F(AppTest, AClosedWithoutAccessSessionReachesTheNudge)
{
    delegate->launch();
    ASSERT_TRUE(delegate->overlay().onClosedWithoutAccess);
    // A Mission Control session that ends without Accessibility access ends in a toast asking for
    // that access.
    delegate->overlay().onClosedWithoutAccess();
    ASSERT_TRUE(lastToast());
    EXPECT_TRUE(lastToast()->text.written().startsWith(QStringLiteral("Names in Mission Control need Accessibility access.")));
}

// --- Quick Switcher and hover strip --------------------------------------------------------------

TEST_F(AppTest, TheSwitcherLinkTogglesTheQuickSwitcher)
{
    delegate->launch();
    // The switcher link and toggleQuickSwitcher act on the same switcher, so the second call hides
    // what the link showed.
    delegate->handleLink(QUrl(QStringLiteral("tessaroom://switcher")));
    EXPECT_TRUE(delegate->switcher().isVisible());
    delegate->toggleQuickSwitcher();
    EXPECT_FALSE(delegate->switcher().isVisible());
}

TEST_F(AppTest, TheHoverStripWatchesOnlyWhileItIsOn)
{
    settings.setHoverEnabled(true);
    delegate->launch();
    EXPECT_TRUE(delegate->hover().isWatching());
    settings.setHoverEnabled(false);
    advance(AppDelegate::settingsDebounce);
    EXPECT_FALSE(delegate->hover().isWatching());
}

TEST_F(AppTest, TheHoverPreviewShowsTheStripOnTheMainScreen)
{
    delegate->launch();
    delegate->previewHover();
    // The preview shows the strip only after pending clock work has run.
    clock().runPending();
    EXPECT_TRUE(delegate->hover().isShowing());
}

// --- settings and welcome windows -----------------------------------------------------------------

TEST_F(AppTest, TheSettingsWindowIsMadeOnceWithItsFrameName)
{
    delegate->openSettings(SettingsPage::about);
    HostedWindow* window = delegate->settingsWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // The window keeps its frame under this autosave name.
    EXPECT_EQ(window->autosaveName(), QStringLiteral("Tessaroom.settings.v3"));
    EXPECT_EQ(delegate->settingsModel().page(), SettingsPage::about);
    window->close();
    // Without a page, the existing window is reused and keeps the page it last showed.
    delegate->openSettings(std::nullopt);
    EXPECT_EQ(delegate->settingsWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(delegate->settingsModel().page(), SettingsPage::about);
}

TEST_F(AppTest, ANewUserSeesTheWelcomeWindowAndItsCloseActionHidesIt)
{
    settings.setOnboardingDismissed(false);
    delegate->launch();
    HostedWindow* window = delegate->onboardingWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // The dismiss action is reached through the hosted window's widget tree, the same path the
    // window's own close control uses.
    auto* view = window->window()->findChild<OnboardingView*>();
    ASSERT_TRUE(view);
    view->dismiss();
    EXPECT_FALSE(window->isVisible());
    delegate->showOnboarding();
    EXPECT_EQ(delegate->onboardingWindow(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(AppTest, ADismissedWelcomeIsNotShownAtLaunch)
{
    settings.setOnboardingDismissed(true);
    delegate->launch();
    EXPECT_FALSE(delegate->onboardingWindow());
}

TEST_F(AppTest, TheWelcomeWindowClosesSoonAfterAccessIsGrantedOnFirstLook)
{
    World::shared().setTrusted(true);
    settings.setOnboardingDismissed(false);
    delegate->launch();
    ASSERT_TRUE(delegate->onboardingWindow());
    // The first trusted value arrives before the window exists.
    delegate->trustChanged(true);
    advance(AppDelegate::welcomeCloseDelay - 0.1);
    EXPECT_TRUE(delegate->onboardingWindow()->isVisible());
    advance(0.2);
    EXPECT_FALSE(delegate->onboardingWindow()->isVisible());
    // Closing this way also marks the welcome as dismissed, so later launches skip it.
    EXPECT_TRUE(settings.onboardingDismissed());
}
