/*
 * Drives the app delegate end to end against the simulated platform world and checks what it
 * leaves behind: log lines, toasts, windows, termination requests, detached starts and stored
 * settings. Each test uses the fixture's delegate, settings and clock; time moves only through
 * advance() and clock().runPending(), so several delays are checked just before and just after
 * their edge in simulated seconds. Small helpers add simulated running copies of this app and
 * count meta-change notifications. MoveTest adds a read-only image holding a bundle and an
 * applications folder, and records moves instead of making them. Real-copy lookup and quitting are
 * swapped in through platform::host::setRealCopies, so a test decides which copies the launch
 * finds and how they answer.
 */
#include "AppTest.h"

#include "app/CopyLock.h"
#include "app/MainMenu.h"
#include "menubar/StatusBarController.h"
#include "platform/AppBundles.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Folders.h"
#include "platform/KeyCodes.h"
#include "platform/KeyEvents.h"
#include "platform/Lifetime.h"
#include "platform/NotificationCenter.h"
#include "platform/PreferenceDomain.h"
#include "platform/Workspace.h"
#include "platform/linux/DetachedStarts.h"
#include "platform/linux/RealCopies.h"
#include "platform/sim/AppTermination.h"
#include "platform/sim/Bundle.h"
#include "platform/sim/DialogScript.h"
#include "platform/sim/Keyboard.h"
#include "platform/sim/StatusBar.h"
#include "platform/sim/Volumes.h"
#include "platform/sim/World.h"
#include "settings/EditorPopover.h"
#include "settings/HeroTile.h"
#include "settings/SettingsModel.h"
#include "settings/SpaceSettingsRow.h"
#include "settings/SpacesPage.h"
#include "store/SpaceStore.h"
#include "support/LockElsewhere.h"
#include "support/LoopbackServer.h"
#include "support/SilentServer.h"
#include "support/TestProcesses.h"
#include "switching/SystemShortcuts.h"
#include "ui/AppIcon.h"
#include "ui/EditSpaceView.h"
#include "ui/HostedWindow.h"
#include "ui/HotkeyRecorder.h"
#include "ui/KeyCap.h"
#include "ui/RecorderButton.h"
#include "update/Updates.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

using platform::sim::World;

// Subscribes to the space-meta-changed notification and adds one to count on each post. The
// subscription is stored in keep, and the observer holds count by reference, so both must outlive
// every post the test waits for.
int countMetaChanges(std::vector<platform::NotificationCenter::Subscription>& keep, int& count)
{
    keep.push_back(platform::NotificationCenter::defaultCenter().observe(QStringLiteral("Tessaroom.spaceMetaChanged"),
                                                                        [&count] { ++count; }));
    return 0;
}

// Adds a simulated running app that carries this app's bundle identifier, so the delegate sees it
// as another copy. A nullopt path is a copy whose bundle path is unknown; the retire log then
// prints "?" in place of the path. identifier() must have a value at this point, which is why the
// test that clears the identifier adds its copy first.
void addCopy(qint32 pid, std::optional<QString> path)
{
    platform::sim::AppSpec app;
    app.pid = pid;
    app.bundleID = platform::Bundle::identifier().value();
    app.bundlePath = std::move(path);
    World::shared().addApp(app);
}

// --- launch -----------------------------------------------------------------------------

TEST_F(AppTest, LaunchRunsToTheEndOnTheDefaultWorld)
{
    // Untrusted before launch, so the launch starts the Accessibility monitor in its untrusted
    // state and asks for the prompt exactly once.
    World::shared().setTrusted(false);
    delegate->launch();
    EXPECT_EQ(delegate->launchEnd(), AppDelegate::LaunchEnd::complete);
    // The Accessibility monitor started and asked the system to prompt once.
    EXPECT_EQ(World::shared().trustPromptCount(), 1);
    EXPECT_EQ(delegate->presenting(), false);
    EXPECT_TRUE(delegate->sawUntrusted());
    // No copy ran before: nobody asked for the settings window.
    EXPECT_FALSE(delegate->settingsWindow());
}

TEST_F(AppTest, EveryWindowCarriesTheAppsOneIcon)
{
    const QIcon icon = QGuiApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    // The size assertion requires the 64-point pixmap at ratio 1.0 and the mark rendered at scale
    // 1 to match exactly; only then can the four sample points be compared one for one.
    const QImage shown = icon.pixmap(QSize(64, 64), 1.0).toImage();
    const QImage mark = AppIcon::image()->render(1);
    ASSERT_EQ(shown.size(), mark.size());
    for (const QPoint point : {QPoint(21, 21), QPoint(43, 43), QPoint(8, 32), QPoint(32, 8)})
        EXPECT_EQ(shown.pixelColor(point), mark.pixelColor(point)) << point.x() << "," << point.y();

    delegate->openSettings(std::nullopt);
    ASSERT_TRUE(delegate->settingsWindow());
    // Comparing cache keys checks that the windows carry the very same icon, not just one that
    // looks alike.
    EXPECT_EQ(delegate->settingsWindow()->window()->windowIcon().cacheKey(), icon.cacheKey());
    delegate->showOnboarding();
    ASSERT_TRUE(delegate->onboardingWindow());
    EXPECT_EQ(delegate->onboardingWindow()->window()->windowIcon().cacheKey(), icon.cacheKey());
}

TEST_F(AppTest, TheSwitchTagFollowsSwitchesWhileItIsOn)
{
    delegate->launch();
    const QString uuid = World::shared().displays().first().uuid;
    const quint64 second = World::shared().displays().first().spaces[1].id;
    // Moves the first display to its second space; runPending delivers the change and the 0.05 s
    // lets the panel update.
    World::shared().setCurrentSpace(uuid, second);
    clock().runPending();
    advance(0.05);
    HUDPanel* panel = delegate->hud().panel(uuid);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->state().desktop()->id(), second);

    // Two seconds pass so the turned-off setting is applied before the next switch; the panel must
    // then keep showing the second desktop.
    settings.setHudEnabled(false);
    advance(2);
    const quint64 third = World::shared().displays().first().spaces[2].id;
    World::shared().setCurrentSpace(uuid, third);
    clock().runPending();
    advance(0.05);
    EXPECT_EQ(panel->state().desktop()->id(), second);
}

TEST_F(AppTest, APendingInstallOfTheRunningVersionIsConfirmedOnce)
{
    const QString version = platform::Bundle::shortVersion().value();
    // A pending install whose version equals the running one makes the launch confirm it: the
    // setting is cleared, one line is logged and one toast names the version.
    settings.setUpdateInstalling(version);
    delegate->launch();
    EXPECT_TRUE(settings.updateInstalling().isEmpty());
    EXPECT_TRUE(updatesLog().contains(QStringLiteral("running ") + version + QStringLiteral(" after the install")));
    ASSERT_TRUE(lastToast());
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("Tessaroom is now ") + version + QStringLiteral("."));
}

TEST_F(AppTest, APendingInstallOfAnotherVersionIsOnlyLogged)
{
    // A version that cannot be the running one: the setting is still cleared, but only a log line
    // follows and no toast.
    settings.setUpdateInstalling(QStringLiteral("9.9.9"));
    delegate->launch();
    EXPECT_TRUE(settings.updateInstalling().isEmpty());
    EXPECT_TRUE(updatesLog().contains(QStringLiteral("expected 9.9.9 after the install, running ")));
    EXPECT_FALSE(lastToast());
}

TEST_F(AppTest, EachUpdateVersionIsAnnouncedOnce)
{
    delegate->updateAvailable(QStringLiteral("2.0"));
    ASSERT_TRUE(lastToast());
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("Tessaroom 2.0 is out. Get it from the menu bar tile."));
    // The first toast is hidden so that toastShowing below can only be true if the repeated
    // announcement shows a new one.
    delegate->hud().hideAll();
    delegate->updateAvailable(QStringLiteral("2.0"));
    clock().runPending();
    EXPECT_FALSE(toastShowing());
    // The announced version is kept in the settings, which is what makes the second call for 2.0
    // stay quiet.
    EXPECT_EQ(settings.updateAnnounced(), QStringLiteral("2.0"));
}

TEST_F(AppTest, TheMissingAccessToastIsShownOncePerProcess)
{
    delegate->missionControlClosedWithoutAccess();
    ASSERT_TRUE(lastToast());
    EXPECT_EQ(lastToast()->symbol, QStringLiteral("exclamationmark.triangle.fill"));
    // Hidden first, for the same reason as with announcements: a second call must not show
    // anything of its own.
    delegate->hud().hideAll();
    delegate->missionControlClosedWithoutAccess();
    clock().runPending();
    EXPECT_FALSE(toastShowing());
}

TEST_F(AppTest, ReopenOpensSettingsOnTheSamePageAndAnswersFalse)
{
    delegate->openSettings(SettingsPage::about);
    // Both with and without visible windows the answer is false, and the page chosen earlier
    // stays.
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(true));
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(false));
    EXPECT_EQ(delegate->settingsModel().page(), SettingsPage::about);
}

// --- the end of the app -----------------------------------------------------------------------

TEST_F(AppTest, AFeedCheckStillConnectingWhenTheAppEndsClosesItsConnection)
{
    SilentServer feed;
    // The update feed is pointed at a server that takes the connection; the check is expected to
    // connect on the updater's first tick.
    qputenv("TESSAROOM_UPDATE_FEED", (feed.origin() + QStringLiteral("/update.json")).toUtf8());
    delegate->launch();
    advance(Updates::firstTickDelay);
    // waitUntil lets real time pass until the server has accepted, so the connection exists before
    // teardown.
    ASSERT_TRUE(waitUntil([&] { return feed.accept(); }));
    // What ends every test: the event loop does not turn again.
    delegate.reset();
    platform::resetSharedInstances();
    // closedByClient can only be true if tearing down the delegate and the shared instances itself
    // closes the socket, since no later turn of the event loop runs.
    EXPECT_TRUE(feed.closedByClient());
}

// --- presentation mode and the settings sink ------------------------------------------------

TEST_F(AppTest, TurningPresentationOnAsTheFirstChangeAfterLaunchIsNoticed)
{
    std::vector<platform::NotificationCenter::Subscription> keep;
    int posts = 0;
    // The observer is installed before the launch so any post during launch would be counted too;
    // the expected count of one shows the launch itself posts nothing.
    countMetaChanges(keep, posts);
    delegate->launch();
    delegate->togglePresentation();
    // 0.06 s is enough for the settings sink to run after the toggle; the log line, one post and
    // the toast all come from that run.
    advance(0.06);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("presentation mode on")));
    EXPECT_EQ(posts, 1);
    ASSERT_TRUE(lastToast());
    EXPECT_EQ(lastToast()->symbol, QStringLiteral("eye.slash.fill"));
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("Presentation mode: every desktop shows as its number. Press ")
                                     + settings.presentationHotkey()->display()
                                     + QStringLiteral(" again to bring them back."));
    // 3.5 s on screen.
    advance(3.4);
    EXPECT_TRUE(toastShowing());
    // Toast shown at about 0.06 s: still up at 3.46 s, gone by 3.66 s, which brackets the 3.5 s
    // life.
    advance(0.2);
    EXPECT_FALSE(toastShowing());

    delegate->togglePresentation();
    advance(0.06);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("presentation mode off")));
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("Presentation mode off. Your names are back."));
    // Each toggle posts one meta change, so two toggles give two posts.
    EXPECT_EQ(posts, 2);
    // The off toast is shorter: still up 1.96 s after the toggle and gone by 2.16 s, so about two
    // seconds.
    advance(1.9);
    EXPECT_TRUE(toastShowing());
    advance(0.2);
    EXPECT_FALSE(toastShowing());
}

TEST_F(AppTest, WithoutAPresentationHotkeyTheHintPointsToTheTile)
{
    settings.setPresentationHotkey(std::nullopt);
    delegate->launch();
    // The change is made after the launch has settled, so the sink sees it as a change of its own.
    advance(0.1);
    // Set directly through the settings rather than the hotkey; the toast's last sentence then
    // names the tile because no hotkey exists to press.
    settings.setPresenting(true);
    advance(0.06);
    ASSERT_TRUE(lastToast());
    EXPECT_TRUE(lastToast()->text.written().endsWith(QStringLiteral(" Turn it off from the menu bar tile.")));
}

TEST_F(AppTest, ABurstOfChangesRunsTheSinkOnceAndOtherSettingsStayQuiet)
{
    std::vector<platform::NotificationCenter::Subscription> keep;
    int posts = 0;
    countMetaChanges(keep, posts);
    delegate->launch();
    // A change that has nothing to do with presentation: after the debounce neither a post nor a
    // toast may follow.
    settings.setHudSize(HUDSize::large);
    advance(0.06);
    EXPECT_EQ(posts, 0);
    EXPECT_FALSE(lastToast());

    // On and off again within the debounce: nothing to tell.
    settings.setPresenting(true);
    advance(0.02);
    settings.setPresenting(false);
    advance(0.02);
    settings.setHudDuration(2);
    // The sink runs once over the burst and compares the end state, which is off again, so
    // presentation is neither logged nor posted.
    advance(0.06);
    EXPECT_EQ(posts, 0);
    EXPECT_FALSE(switchesLog().contains(QStringLiteral("presentation mode")));
}

// --- hotkey actions ----------------------------------------------------------------------------

TEST_F(AppTest, TheHotkeyToastIsTheRealOne)
{
    // Used through its AppActions side, the interface hotkey actions call, so the test goes
    // through the same path a hotkey would.
    AppActions& actions = *delegate;
    actions.toast(QStringLiteral("Moved Mail to Desktop 2"), QStringLiteral("arrow.right"), 1.4);
    clock().runPending();
    EXPECT_TRUE(toastShowing());
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("Moved Mail to Desktop 2"));
}

TEST_F(AppTest, HotkeysWorkFromLaunchAndFollowTheSettingsAndEachDesktopsOwnShortcut)
{
    // Builds a key-down event from the hotkey's key code and modifiers, posts it at the HID tap
    // location and waits three seconds so the switch it triggers finishes.
    const auto press = [this](const Hotkey& hotkey) {
        auto event = platform::KeyEvents::createKeyboardEvent(nullptr, quint16(hotkey.keyCode), true);
        platform::KeyEvents::setFlags(*event, hotkey.eventModifiers());
        platform::KeyEvents::post(platform::EventTapLocation::hid, *event);
        advance(3);
    };
    settings.setShowShortcutsInMenu(true);
    delegate->launch();
    advance(1);
    const QList<Desktop> desktops = SpaceEngine::shared().desktops();
    // At least four desktops are needed: the menu check below reads the fourth desktop's shortcut.
    ASSERT_GE(desktops.size(), 4);
    const auto current = [] { return SpaceEngine::shared().activeDesktop()->id(); };
    ASSERT_EQ(current(), desktops[0].id());

    // Registered by the launch.
    ASSERT_TRUE(settings.nextHotkey());
    press(*settings.nextHotkey());
    EXPECT_EQ(current(), desktops[1].id());

    // A shortcut recorded in the settings works once the settings are applied.
    const Hotkey next{platform::KeyCode::n, Hotkey::defaultModifiers};
    settings.setNextHotkey(next);
    // Waiting the delegate's settings debounce applies the new hotkey; pressing it then moves from
    // the second desktop to the third.
    advance(AppDelegate::settingsDebounce);
    press(next);
    EXPECT_EQ(current(), desktops[2].id());

    // One recorded in a desktop's editor works at once: no setting changed.
    // On desktop 3's number key it shows beside desktop 1 alone.
    delegate->openSettings(SettingsPage::spaces);
    auto* page = delegate->settingsWindow()->window()->findChild<SpacesPage*>();
    ASSERT_TRUE(page);
    SpaceSettingsRow* first = page->row(desktops[0].id());
    SpaceSettingsRow* third = page->row(desktops[2].id());
    ASSERT_TRUE(first && third && third->keyCap());
    first->openEditor();
    ASSERT_TRUE(first->popover());
    // Clicks the first row's recorder and delivers control-option-3 as a local event, which the
    // recorder takes as the desktop's own shortcut.
    first->popover()->editor()->findChild<HotkeyRecorder*>()->recorderButton()->click();
    platform::sim::deliverLocalEvent({platform::KeyEventType::keyDown, platform::KeyCode::digit3,
                                      platform::EventFlag::control | platform::EventFlag::option, {}});
    // Dismissed silently and the clock run so the new shortcut is stored and both rows are rebuilt
    // before they are checked.
    first->popover()->dismissSilently();
    clock().runPending();
    const QString own = QStringLiteral("⌃⌥3");
    EXPECT_EQ(third->keyCap(), nullptr);
    ASSERT_TRUE(first->keyCap());
    EXPECT_EQ(first->keyCap()->text(), own);

    delegate->statusBar()->buildMenu();
    // Builds the status bar menu and turns its items into a Qt menu so the titles and shortcut
    // columns can be read as action text.
    std::unique_ptr<QMenu> menu(platform::sim::makeQtMenu(delegate->statusBar()->menu().items()));
    QMap<QString, QString> column; // the shortcut column, by title
    for (const QAction* action : menu->actions())
        column.insert(action->text().section(QLatin1Char('\t'), 0, 0), action->text().section(QLatin1Char('\t'), 1));
    EXPECT_EQ(column.value(desktops[0].displayName()), own);
    // The "?" default tells a missing entry from an empty column: the third desktop must be
    // listed, with no shortcut beside it.
    EXPECT_EQ(column.value(desktops[2].displayName(), QStringLiteral("?")), QString());
    // The fourth desktop keeps its number-key shortcut, so only desktop 3's key moved.
    EXPECT_EQ(column.value(desktops[3].displayName()), QStringLiteral("⌃⌥4"));

    // The digit-3 key with default modifiers now leads to the first desktop, and the switch is
    // logged as a space hotkey rather than a number switch.
    press(*Hotkey::digit(3, Hotkey::defaultModifiers));
    EXPECT_EQ(current(), desktops[0].id());
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("space hotkey")));
}

// --- Accessibility ------------------------------------------------------------------------------

TEST_F(AppTest, AGrantAfterAMissingPermissionRelaunchesOnce)
{
    World::shared().setTrusted(false);
    delegate->launch();
    EXPECT_TRUE(delegate->sawUntrusted());
    World::shared().setTrusted(true);
    // Refreshing after the grant is what the delegate reacts to: it shows the toast and schedules
    // a single relaunch.
    Accessibility::shared().refresh(false);
    ASSERT_TRUE(lastToast());
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("Accessibility is on. Tessaroom restarts once so switching is instant."));
    // No start at 1.5 s and one at 1.7 s: the relaunch is delayed by a little more than a second
    // and a half, and the app ends once it starts.
    advance(1.5);
    EXPECT_TRUE(platform::host::detachedStarts().empty());
    advance(0.2);
    ASSERT_EQ(platform::host::detachedStarts().size(), 1u);
    EXPECT_TRUE(platform::Application::isTerminating());
}

TEST_F(AppTest, TheSystemShortcutsAreTurnedOnOnceWhenTrusted)
{
    // No desktop shortcut on yet.
    settings.setNativeSwitching(true);
    // Shortcuts not yet turned on by the app and native switching wanted: the first trusted launch
    // is the one that turns them on.
    settings.setAutoEnabledShortcuts(false);
    ASSERT_EQ(SystemShortcuts::enabledDesktopCount(), 0) << "the default world should start without shortcuts";
    delegate->launch();
    EXPECT_TRUE(settings.autoEnabledShortcuts());
    EXPECT_EQ(SystemShortcuts::enabledDesktopCount(), 4);
    // The toast comes at 1.5 s: none at 1.49 s, one at 1.51 s.
    advance(1.49);
    EXPECT_FALSE(lastToast());
    advance(0.02);
    ASSERT_TRUE(lastToast());
    EXPECT_TRUE(lastToast()->text.written().startsWith(QStringLiteral("Turned on macOS shortcuts \u23031\u2013\u23034 so switching")));
    EXPECT_EQ(lastToast()->symbol, QStringLiteral("keyboard"));

    // The next launch leaves them alone.
    delegate.reset();
    // A new delegate over the same engine, settings and Accessibility object, as the next launch
    // would be; the stored flag keeps it from turning shortcuts on or toasting again.
    delegate = std::make_unique<AppDelegate>(SpaceEngine::shared(), settings, Accessibility::shared(), AppDelegate::Options{});
    delegate->launch();
    advance(2);
    EXPECT_FALSE(lastToast());
}

// --- other copies ----------------------------------------------------------------------------------

TEST_F(AppTest, OtherCopiesAreRetiredAndARefusingOneIsForced)
{
    const QString id = platform::Bundle::identifier().value();
    addCopy(700, QStringLiteral("/Applications/Tessaroom.app"));
    addCopy(701, std::nullopt);
    // The own process is listed among the copies too; it must be skipped, neither logged nor asked
    // to end.
    addCopy(World::shared().ownPID(), std::nullopt);
    // pid 701 refuses the polite request, so the expected requests end with a forced one for it
    // alone.
    platform::sim::setAppRefusesTermination(701, true);
    delegate->retireOtherCopies();
    const QString log = switchesLog();
    EXPECT_TRUE(log.contains(QStringLiteral("retiring running copy pid 700 at /Applications/Tessaroom.app")));
    EXPECT_TRUE(log.contains(QStringLiteral("retiring running copy pid 701 at ?")));
    EXPECT_FALSE(log.contains(QStringLiteral("pid ") + QString::number(World::shared().ownPID())));
    EXPECT_EQ(platform::sim::terminationRequests(),
              (QList<QString>{QStringLiteral("terminate 700"), QStringLiteral("terminate 701"), QStringLiteral("force 701")}));
    // After retiring, only one copy with this identifier is left running, this one.
    EXPECT_TRUE(platform::Workspace::runningApplications(id).size() == 1);
}

TEST_F(AppTest, NothingIsShownUntilTheOtherCopiesAreRetired)
{
    // A copy that has ended by the time it is waited for.
    const qint32 copy = qint32(TestProcesses::endedProcessId());
    bool tileWhileAsked = true;
    // The only copy found is one whose process has already ended; askToQuit records whether the
    // status bar existed when it was asked and always agrees.
    platform::host::setRealCopies({
        .find = [copy] { return QList<platform::host::RealCopies::Found>{{.copy = {.pid = copy, .bundlePath = std::nullopt}, .process = nullptr}}; },
        .askToQuit =
            [&](qint32, double) {
                tileWhileAsked = delegate->statusBar() != nullptr;
                return true;
            },
    });
    delegate->launch();
    // False means the tile was made only after the other copies were retired.
    EXPECT_FALSE(tileWhileAsked);
    EXPECT_EQ(delegate->launchEnd(), AppDelegate::LaunchEnd::complete);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("retiring running copy pid %1 at ?").arg(copy)));
    // Opened again while a copy ran: the copy that runs on shows its settings.
    ASSERT_TRUE(delegate->settingsWindow());
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
}

TEST_F(AppTest, ANewcomerIsSeenOnItsWayFromAskingTheCopyToQuitUntilItListens)
{
    const QString socketPath = home() + QStringLiteral("/run/links");
    // Three locks on one socket path: running holds it as the copy already running, newcomer is
    // handed to the delegate, and sender looks the way a link sender would.
    CopyLock running(socketPath);
    CopyLock newcomer(socketPath);
    CopyLock sender(socketPath);
    ASSERT_EQ(running.take(), CopyLock::Take::taken);
    // A process that has run and ended gives a pid that no longer runs, for the copy the lookup
    // reports.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(ended.waitForFinished(10000));
    const qint32 copy = qint32(ended.processId());
    std::vector<CopyLock::Look> seen;
    // Each look claims the sender's lock and releases it at once, so one look does not affect the
    // next.
    const auto look = [&] {
        seen.push_back(sender.claimUnlessACopyRuns(CopyLock::Claim::ownWorld).look);
        sender.release();
    };
    platform::host::setRealCopies({
        .find = [&] {
            return running.isHeld() ? QList<platform::host::RealCopies::Found>{{.copy = {.pid = copy, .bundlePath = std::nullopt}, .process = nullptr}}
                                    : QList<platform::host::RealCopies::Found>{};
        },
        // The copy lets go as it ends.
        .askToQuit =
            [&](qint32, double) {
                // The running copy lets go of its lock while being asked to quit; the look taken
                // at that moment must see the newcomer on its way.
                running.release();
                look();
                return true;
            },
    });
    delegate = std::make_unique<AppDelegate>(SpaceEngine::shared(), settings, Accessibility::shared(),
                                             AppDelegate::Options{.arguments = {}, .copyLock = &newcomer});
    delegate->launch();
    EXPECT_EQ(delegate->launchEnd(), AppDelegate::LaunchEnd::complete);
    // Listening, it is on its way no more.
    newcomer.release();
    look();
    EXPECT_EQ(seen, (std::vector<CopyLock::Look>{CopyLock::Look::copyComing, CopyLock::Look::noCopy}));
}

TEST_F(AppTest, ALaunchThatCannotHoldItsLocksLeavesTheRunningCopyAloneSaysWhyAndQuits)
{
    addCopy(700, QStringLiteral("/Applications/Tessaroom.app"));
    CopyLock lock(home() + QStringLiteral("/run/links"));
    // Another process keeps to itself the mark that says a new copy is on its way.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lock.comingPath()).path()));
    LockElsewhere marked(lock.comingPath());
    ASSERT_TRUE(marked.holding());
    // Each launch with the lock must fail before the tile is made, hold no lock and ask no copy to
    // end; the problem text is returned for checking.
    const auto launchWith = [&] {
        delegate = std::make_unique<AppDelegate>(SpaceEngine::shared(), settings, Accessibility::shared(),
                                                 AppDelegate::Options{.arguments = {}, .copyLock = &lock});
        delegate->launch();
        EXPECT_EQ(delegate->statusBar(), nullptr);
        EXPECT_FALSE(lock.isHeld());
        EXPECT_TRUE(platform::sim::terminationRequests().isEmpty());
        return delegate->anotherCopyProblem();
    };
    QString problem = launchWith();
    // With the coming mark held by another process the launch ends with noComingMark, and the
    // reason names the mark's path.
    EXPECT_EQ(delegate->launchEnd(), AppDelegate::LaunchEnd::noComingMark);
    EXPECT_TRUE(problem.contains(lock.comingPath())) << qPrintable(problem);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("this copy cannot tell senders it is on its way (") + problem
                                       + QStringLiteral("); this copy quits")));
    // Released so the second launch fails for its own reason only.
    marked.letGo();

    // Without a preferences folder no lock can be had.
    QFile notAFolder(QFileInfo(lock.path()).path());
    // The lock's folder is removed and an empty file created at its path, so no lock file can be
    // made inside it.
    ASSERT_TRUE(QDir(notAFolder.fileName()).removeRecursively() && notAFolder.open(QIODevice::WriteOnly));
    problem = launchWith();
    EXPECT_EQ(delegate->launchEnd(), AppDelegate::LaunchEnd::noCopyLock);
    EXPECT_TRUE(problem.contains(notAFolder.fileName())) << qPrintable(problem);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("which copy runs cannot be told (") + problem
                                       + QStringLiteral("); this copy quits")));
    // The lock itself can then neither tell which copy runs nor announce a coming one.
    EXPECT_EQ(lock.claimUnlessACopyRuns(CopyLock::Claim::ownWorld).look, CopyLock::Look::cannotTell);
    EXPECT_FALSE(lock.announceComing());
    // The file at the folder's path stays empty: the failed launch wrote nothing into it.
    EXPECT_EQ(notAFolder.size(), 0);
}

TEST_F(AppTest, TimeCountsOnlyWhileThisLaunchIsTheCopy)
{
    const qint64 desktop = SpaceEngine::shared().activeDesktop()->managedID();
    // Waiting for another copy to go: that copy counts these seconds.
    advance(10);
    delegate->launch();
    advance(3);
    // Exactly the three seconds since the launch are counted.
    EXPECT_DOUBLE_EQ(SpaceStore::shared().meta(desktop).seconds, 3.0);
    // Agreed to quit: the copy that follows counts from here.
    delegate->applicationWillTerminate();
    advance(3);
    // After agreeing to quit the count stops: three more seconds add nothing.
    EXPECT_DOUBLE_EQ(SpaceStore::shared().meta(desktop).seconds, 3.0);
}

TEST_F(AppTest, TheNamesARetiredCopySavedOnItsWayOutAreReadAgain)
{
    addCopy(700, QStringLiteral("/Applications/Tessaroom.app"));
    const qint64 second = SpaceEngine::shared().desktopWithNumber(2)->managedID();
    ASSERT_EQ(SpaceStore::shared().meta(second).name, QString());
    // What the other copy wrote while this one was starting.
    SpaceMeta renamed;
    renamed.name = QStringLiteral("Writing");
    // Written straight into the preference domain, as another copy saving on its way out would.
    platform::PreferenceDomain::standard().setData(SpaceStore::documentKey,
                                                   SpaceMetaDocument::encode({{second, renamed}}).value());
    // Retiring the other copy makes this one read the stored names again.
    delegate->retireOtherCopies();
    EXPECT_EQ(SpaceStore::shared().meta(second).name, QStringLiteral("Writing"));
    // This copy's next write keeps it.
    SpaceStore::shared().change(second, [](SpaceMeta& meta) { meta.icon = SpaceIcon::symbol(QStringLiteral("bolt.fill")); });
    // The icon change is flushed now, and the stored document decoded again must still carry the
    // other copy's name.
    SpaceStore::shared().flushNow();
    const auto stored = SpaceMetaDocument::decode(
        platform::PreferenceDomain::standard().data(SpaceStore::documentKey).value_or(QByteArray()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.value().at(second).name, QStringLiteral("Writing"));
}

TEST_F(AppTest, ASampleSessionLeavesOtherCopiesAlone)
{
    addCopy(700, QStringLiteral("/Applications/Tessaroom.app"));
    // With --sample the launch completes without retiring the running copy, logging any retiring
    // or serving links.
    delegate = std::make_unique<AppDelegate>(SpaceEngine::shared(), settings, Accessibility::shared(),
                                             AppDelegate::Options{.arguments = {QStringLiteral("tessaroom"),
                                                                                QStringLiteral("--sample")}});
    delegate->launch();
    EXPECT_EQ(delegate->launchEnd(), AppDelegate::LaunchEnd::complete);
    EXPECT_TRUE(platform::sim::terminationRequests().isEmpty());
    EXPECT_FALSE(switchesLog().contains(QStringLiteral("retiring")));
    EXPECT_FALSE(delegate->servesLinks());
}

TEST_F(AppTest, OnlyTheUsersOwnCopyTakesTheLinks)
{
    // Before the launch no links are served.
    EXPECT_FALSE(delegate->servesLinks());
    delegate->launch();
    EXPECT_TRUE(delegate->servesLinks());
    std::vector<int> exits;
    for (const QStringList& mode : {QStringList{QStringLiteral("--switch"), QStringLiteral("2")},
                                    QStringList{QStringLiteral("--diagnose")}}) {
        delegate = std::make_unique<AppDelegate>(
            SpaceEngine::shared(), settings, Accessibility::shared(),
            AppDelegate::Options{.arguments = QStringList{QStringLiteral("tessaroom")} + mode,
                                 .exit = [&exits](int status) { exits.push_back(status); }});
        delegate->launch();
        // The --switch and --diagnose modes end before the launch completes and never serve links.
        EXPECT_NE(delegate->launchEnd(), AppDelegate::LaunchEnd::complete) << qPrintable(mode.join(' '));
        EXPECT_FALSE(delegate->servesLinks()) << qPrintable(mode.join(' '));
    }
}

TEST_F(AppTest, WithoutABundleIdentifierNoCopyIsRetired)
{
    addCopy(700, std::nullopt);
    // With no identifier nothing marks a running app as a copy, so the copy added before is left
    // alone.
    platform::sim::setBundleIdentifier(std::nullopt);
    delegate->retireOtherCopies();
    EXPECT_TRUE(platform::sim::terminationRequests().isEmpty());
}

// --- relaunch and the move to Applications ----------------------------------------------------------

TEST_F(AppTest, RelaunchPassesThePidAndPathAsSeparateArguments)
{
    // A path with a space and double quotes: it must reach the relaunch only as separate
    // arguments.
    const QString path = QStringLiteral("/Volumes/Tessaroom \"1\"/Tessaroom.app");
    EXPECT_TRUE(delegate->relaunch(path));
    const auto starts = platform::host::detachedStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].executable, QStringLiteral("/bin/sh"));
    const QStringList& arguments = starts[0].arguments;
    ASSERT_GE(arguments.size(), 5);
    EXPECT_EQ(arguments[0], QStringLiteral("-c"));
    // The shell script itself never holds the path, so nothing in it needs quoting.
    EXPECT_FALSE(arguments[1].contains(path));
    // The own pid follows the script, and the open command for the path fills the rest of the
    // arguments.
    EXPECT_EQ(arguments[3], QString::number(World::shared().ownPID()));
    EXPECT_EQ(arguments.mid(4), platform::AppBundles::openCommand(path));
    EXPECT_TRUE(platform::Application::isTerminating());
}

TEST_F(AppTest, ARelaunchThatCannotStartKeepsTheAppRunning)
{
    // Detached starts fail with a reason: relaunch returns false, logs it and leaves the app
    // running.
    platform::host::failDetachedStarts(QStringLiteral("no shell here"));
    EXPECT_FALSE(delegate->relaunchFromBundle());
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("relaunch failed: no shell here")));
    EXPECT_FALSE(platform::Application::isTerminating());
}

// Sets up a read-only image with a bundle as the running place, and lists a missing applications
// folder before a real one, so a usable folder must be looked for. The delegate's move is replaced
// by one that records each call and returns moveFailure.
class MoveTest : public AppTest {
protected:
    MoveTest()
    {
        image = home() + QStringLiteral("/Volumes/Tessaroom");
        applications = home() + QStringLiteral("/Applications");
        QDir().mkpath(image + QStringLiteral("/Tessaroom.app"));
        QDir().mkpath(applications);
        platform::sim::setExecutablePath(image + QStringLiteral("/Tessaroom.app/Contents/MacOS/tessaroom"));
        platform::sim::setReadOnlyFolder(image, true);
        platform::sim::setApplicationsFolders(QStringList{home() + QStringLiteral("/missing"), applications});
        delegate->setMoveApp([this](const QString& source, const QString& target) {
            moves.append(source + QStringLiteral(" -> ") + target);
            return moveFailure;
        });
    }

    QString image;
    QString applications;
    // Each call recorded as "source -> target".
    QStringList moves;
    // nullopt makes the recorded move succeed; a text makes it fail with that reason.
    std::optional<QString> moveFailure;
};

TEST_F(MoveTest, ACopyOnAWritableVolumeIsNotOffered)
{
    // A writable volume: the copy can stay where it is, so there is no offer and no alert.
    platform::sim::setReadOnlyFolder(image, false);
    EXPECT_FALSE(delegate->offerMoveToApplications());
    EXPECT_TRUE(platform::sim::shownAlerts().empty());
}

TEST_F(MoveTest, ABareProgramOnAReadOnlyVolumeIsNotOfferedTheMove)
{
    // Only a bundle can be moved; a program outside one says why it stays.
    const QString program = image + QStringLiteral("/tessaroom");
    // The executable sits directly in the image, outside any bundle.
    platform::sim::setExecutablePath(program);
    EXPECT_FALSE(delegate->offerMoveToApplications());
    EXPECT_TRUE(platform::sim::shownAlerts().empty());
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_TRUE(updatesLog().contains(QStringLiteral("running from %1; this copy does not run from an app bundle, so it "
                                                     "cannot replace itself")
                                          .arg(program)));
}

TEST_F(MoveTest, NoWritableApplicationsFolderMeansNoOffer)
{
    // Only the missing folder is left, so there is nowhere to move to.
    platform::sim::setApplicationsFolders(QStringList{home() + QStringLiteral("/missing")});
    EXPECT_FALSE(delegate->offerMoveToApplications());
    EXPECT_TRUE(platform::sim::shownAlerts().empty());
}

TEST_F(MoveTest, DecliningIsLoggedAndTheLaunchGoesOn)
{
    // Answers the next alert with its second button, which is Not Now.
    platform::sim::answerNextAlert(platform::ModalResponse::alertSecondButton);
    delegate->launch();
    EXPECT_EQ(delegate->launchEnd(), AppDelegate::LaunchEnd::complete);
    const auto alerts = platform::sim::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, QStringLiteral("Move Tessaroom to Applications?"));
    EXPECT_EQ(alerts[0].buttons, (QStringList{QStringLiteral("Move to Applications"), QStringLiteral("Not Now")}));
    EXPECT_TRUE(updatesLog().contains(QStringLiteral("running from ") + image
                                      + QStringLiteral("/Tessaroom.app; the move to Applications was declined")));
    EXPECT_TRUE(moves.isEmpty());
}

TEST_F(MoveTest, AMoveRelaunchesFromTheNewPlaceAndEndsTheLaunch)
{
    platform::sim::answerNextAlert(platform::ModalResponse::alertFirstButton);
    delegate->launch();
    // Accepting moves the bundle from the image into the applications folder and relaunches from
    // there, ending this launch.
    EXPECT_EQ(delegate->launchEnd(), AppDelegate::LaunchEnd::moved);
    const QString target = applications + QStringLiteral("/Tessaroom.app");
    EXPECT_EQ(moves, QStringList{image + QStringLiteral("/Tessaroom.app -> ") + target});
    EXPECT_TRUE(updatesLog().contains(QStringLiteral("moved from ") + image + QStringLiteral("/Tessaroom.app to ") + target
                                      + QStringLiteral(", relaunching from there")));
    ASSERT_EQ(platform::host::detachedStarts().size(), 1u);
    EXPECT_EQ(platform::host::detachedStarts()[0].arguments.mid(4), platform::AppBundles::openCommand(target));
}

TEST_F(MoveTest, AMoveWhoseRelaunchCannotStartLetsTheLaunchGoOn)
{
    platform::sim::answerNextAlert(platform::ModalResponse::alertFirstButton);
    // The move succeeds but the relaunch cannot start, so this launch carries on in place.
    platform::host::failDetachedStarts(QStringLiteral("fork failed"));
    delegate->launch();
    EXPECT_EQ(delegate->launchEnd(), AppDelegate::LaunchEnd::complete);
    EXPECT_TRUE(switchesLog().contains(QStringLiteral("relaunch failed: fork failed")));
    EXPECT_FALSE(platform::Application::isTerminating());
}

TEST_F(MoveTest, AFailedMoveExplainsItselfWithACapitalFirstLetter)
{
    moveFailure = QStringLiteral("the disk is full");
    platform::sim::answerNextAlert(platform::ModalResponse::alertFirstButton);
    // Two alerts are answered: the first button accepts the move, the default answers the failure
    // alert.
    platform::sim::answerNextAlert();
    EXPECT_FALSE(delegate->offerMoveToApplications());
    EXPECT_TRUE(updatesLog().contains(QStringLiteral("move to Applications failed: the disk is full")));
    const auto alerts = platform::sim::shownAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].messageText, QStringLiteral("The move did not go through"));
    // The failure reason gets a capital first letter and is followed by what to do by hand.
    EXPECT_EQ(alerts[1].informativeText,
              QStringLiteral("The disk is full. Drag Tessaroom into Applications by hand and open it from there."));
}

// --- commands ---------------------------------------------------------------------------------------

TEST_F(AppTest, DiagnosticsEndWithTheMissionControlLogTail)
{
    // A line written to the Mission Control log must come last in the diagnostics, after the tail
    // header.
    LogFile::missionControl().write(QStringLiteral("closed after 2.0 s"));
    const QString text = delegate->diagnosticsText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Tessaroom ")));
    const qsizetype header = text.indexOf(QStringLiteral("\n--- mission-control.log (tail) ---\n"));
    ASSERT_GE(header, 0);
    EXPECT_TRUE(text.endsWith(QStringLiteral("closed after 2.0 s\n")));
    // Before the launch there is no tile to describe.
    EXPECT_FALSE(text.contains(QStringLiteral("menu bar tile: ")));
    delegate->launch();
    // After the launch the tile's debug line appears on its own line.
    EXPECT_TRUE(delegate->diagnosticsText().contains(QStringLiteral("\nmenu bar tile: ") + delegate->statusBar()->debugLine()
                                                     + QStringLiteral("\n")));
}

TEST_F(AppTest, SettingsWithAPageChangeItWithoutOneKeepIt)
{
    delegate->openSettings(SettingsPage::general);
    EXPECT_EQ(delegate->settingsModel().page(), SettingsPage::general);
    // Without a page the settings open on the page chosen before, and the menu command does the
    // same.
    delegate->openSettings(std::nullopt);
    EXPECT_EQ(delegate->settingsModel().page(), SettingsPage::general);
    delegate->showSettingsFromMenu();
    EXPECT_EQ(delegate->settingsModel().page(), SettingsPage::general);
}

TEST_F(AppTest, PreviewShowsTheActiveDesktopsTag)
{
    delegate->previewSwitchTag();
    // The preview panel exists at once; runPending makes it showing.
    ASSERT_TRUE(delegate->hud().panel(SwitchHUD::previewKey));
    clock().runPending();
    EXPECT_TRUE(delegate->hud().isShowing());
}

// --- main menu ------------------------------------------------------------------------------------------

TEST_F(AppTest, TheMainMenuHasItsThreeMenusAndShortcuts)
{
    QMenuBar& bar = MainMenu::install(*delegate);
    const QList<QAction*> menus = bar.actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("Tessaroom"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("Edit"));
    EXPECT_EQ(menus[2]->text(), QStringLiteral("Window"));
    // Lists a menu's items as text and shortcut, a separator as "-", so whole menus are compared
    // in one step.
    auto items = [&](int index) {
        QStringList found;
        for (QAction* action : menus[index]->menu()->actions())
            found.append(action->isSeparator() ? QStringLiteral("-")
                                               : action->text() + QLatin1Char(' ') + action->shortcut().toString());
        return found;
    };
    EXPECT_EQ(items(0), (QStringList{QStringLiteral("Settings\u2026 Ctrl+,"), QStringLiteral("-"),
                                     QStringLiteral("Quit Tessaroom Ctrl+Q")}));
    EXPECT_EQ(items(1), (QStringList{QStringLiteral("Undo Ctrl+Z"), QStringLiteral("Redo Ctrl+Shift+Z"),
                                     QStringLiteral("-"), QStringLiteral("Cut Ctrl+X"), QStringLiteral("Copy Ctrl+C"),
                                     QStringLiteral("Paste Ctrl+V"), QStringLiteral("Select All Ctrl+A")}));
    EXPECT_EQ(items(2), (QStringList{QStringLiteral("Close Ctrl+W"), QStringLiteral("Minimize Ctrl+M")}));

    // Quit goes through the normal end of the process.
    platform::Application::setDelegate(delegate.get());
    // Index 2 is Quit: Settings comes first, then the separator.
    menus[0]->menu()->actions()[2]->trigger();
    EXPECT_TRUE(platform::Application::isTerminating());
    platform::Application::setDelegate(nullptr);
}

// A key as the window system hands it to the window's focused widget (the
// window itself when nothing in it has focus), the window made active first.
void pressIn(HostedWindow& window, int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    // The window is made active and events processed so its focus widget is settled before the key
    // goes in.
    window.window()->activateWindow();
    QApplication::processEvents();
    QWidget* target = window.window()->focusWidget() ? window.window()->focusWidget() : window.window();
    // ShortcutOverride first, as Qt does, so a focused text field can claim editing keys before
    // the menu's shortcuts take them.
    for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers);
        QApplication::sendEvent(target, &event);
    }
}

TEST_F(AppTest, TheMainMenusKeysWorkWhileOneOfTheAppsWindowsIsActive)
{
    MainMenu::install(*delegate);
    platform::Application::setDelegate(delegate.get());
    delegate->showOnboarding();
    HostedWindow& welcome = *delegate->onboardingWindow();
    pressIn(welcome, Qt::Key_Comma);
    ASSERT_TRUE(delegate->settingsWindow());
    HostedWindow& settingsWindow = *delegate->settingsWindow();
    EXPECT_TRUE(settingsWindow.isVisible());

    // Only the settings window has a minimize button.
    pressIn(welcome, Qt::Key_M);
    EXPECT_FALSE(welcome.window()->isMinimized());
    pressIn(settingsWindow, Qt::Key_M);
    EXPECT_TRUE(settingsWindow.window()->isMinimized());
    settingsWindow.show();

    pressIn(settingsWindow, Qt::Key_W);
    EXPECT_FALSE(settingsWindow.isVisible());
    EXPECT_TRUE(welcome.isVisible());

    // Typed in a desktop editor, Ctrl+W closes the window the editor belongs
    // to, and the editor with it, keeping the name.
    settingsWindow.show();
    // The second hero tile belongs to desktop 2, whose stored name is checked below.
    HeroTile* tile = settingsWindow.window()->findChildren<HeroTile*>().value(1);
    ASSERT_TRUE(tile);
    tile->openEditor();
    auto* field = tile->popover()->editor()->findChild<QLineEdit*>(QStringLiteral("nameField"));
    field->setText(QStringLiteral("Typed"));
    // Sent straight to the name field in the editor, as though typed into it.
    for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, Qt::Key_W, Qt::ControlModifier);
        QApplication::sendEvent(field, &event);
    }
    // Closing the window also closes the editor, which keeps the typed name rather than dropping
    // it.
    clock().runPending();
    EXPECT_FALSE(settingsWindow.isVisible());
    EXPECT_FALSE(tile->isEditing());
    EXPECT_EQ(SpaceStore::shared().meta(SpaceEngine::shared().desktopWithNumber(2)->managedID()).name,
              QStringLiteral("Typed"));
    EXPECT_FALSE(platform::Application::isTerminating());
    // Quit from the welcome window still ends the app after the settings window has closed.
    pressIn(welcome, Qt::Key_Q);
    EXPECT_TRUE(platform::Application::isTerminating());
    platform::Application::setDelegate(nullptr);
}

TEST_F(AppTest, TheEditingKeysWorkInAFocusedTextField)
{
    MainMenu::install(*delegate);
    delegate->openSettings(SettingsPage::spaces);
    HostedWindow& window = *delegate->settingsWindow();
    auto* field = window.window()->findChild<QLineEdit*>(QStringLiteral("nameField"));
    ASSERT_TRUE(field);
    field->setFocus();
    field->insert(QStringLiteral("Deep Work"));
    // Select All, then Cut: the field empties and the clipboard gets the text.
    pressIn(window, Qt::Key_A);
    EXPECT_EQ(field->selectedText(), QStringLiteral("Deep Work"));
    pressIn(window, Qt::Key_X);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Deep Work"));
    pressIn(window, Qt::Key_Z);
    EXPECT_EQ(field->text(), QStringLiteral("Deep Work"));
    // Undo brings the text back and Ctrl+Shift+Z redoes the cut.
    pressIn(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->text(), QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("Mail"));
    pressIn(window, Qt::Key_V);
    EXPECT_EQ(field->text(), QStringLiteral("Mail"));
    pressIn(window, Qt::Key_A);
    // The clipboard is cleared first so the check after Copy can only pass if Copy wrote it.
    QGuiApplication::clipboard()->clear();
    pressIn(window, Qt::Key_C);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Mail"));
}

} // namespace

namespace {

// --- the command environment ---------------------------------------------------------------------

TEST_F(AppTest, AHostedViewReachesTheDelegateThroughItsEnvironment)
{
    QWidget root;
    auto* leaf = new QWidget(new QWidget(&root));
    // The environment is set on the root; the leaf two levels down finds it by walking up its
    // parents.
    AppEnvironment::withAppEnvironment(&root, *delegate);
    AppEnvironment::commands(leaf).previewSwitchTag();
    EXPECT_TRUE(delegate->hud().panel(SwitchHUD::previewKey));

    // A view moved under another root follows its new environment.
    QWidget elsewhere;
    leaf->setParent(&elsewhere);
    // Under a root with no environment the lookup falls back to the shared inert commands.
    EXPECT_EQ(&AppEnvironment::commands(leaf), &InertCommands::shared());
    // The nearest setting wins over the root's.
    InertCommands inner;
    auto* middle = new QWidget(&root);
    auto* deep = new QWidget(middle);
    // Set on the middle widget, inner is found first from deep, ahead of the delegate set on the
    // root.
    AppEnvironment::setCommands(middle, inner);
    EXPECT_EQ(&AppEnvironment::commands(deep), &inner);
}

} // namespace
