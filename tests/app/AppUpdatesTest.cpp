/*
 * Tests how the app delegate ties the updater into launch. An offer from the scripted feed shows a
 * notice in the open popover and withdraws it. Each new version is announced by one toast and
 * recorded in settings. The updater's relaunch hook goes through detached starts, a launch cleans
 * up leftover install folders, and command-line early modes end the launch before the updater
 * starts. The fixture pins the running version at 1.2, so offers of 1.3 and 1.4 count as newer and
 * 1.2 does not.
 */
#include "AppTest.h"

#include "app/LinkClient.h"
#include "app/LinkServer.h"
#include "menubar/MenuPopoverController.h"
#include "menubar/MenuPopoverView.h"
#include "menubar/PopoverNotice.h"
#include "platform/linux/DetachedStarts.h"
#include "platform/sim/Bundle.h"
#include "platform/sim/SystemVersion.h"
#include "support/MakerFeed.h"
#include "support/ScriptedLoader.h"
#include "support/TestProcesses.h"
#include "update/Updates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

class AppUpdatesTest : public AppTest {
protected:
    // The bundle version and OS version are fixed before the first delegate is built, so every
    // test starts from the same version comparison.
    AppUpdatesTest()
    {
        // The scripted loader answers for the maker's feed.
        qunsetenv("TESSAROOM_UPDATE_FEED");
        platform::sim::setBundleShortVersion(QStringLiteral("1.2"));
        platform::sim::setOperatingSystemVersion({14, 6, 1});
        relaunchWith({});
    }

    // A delegate as the next launch makes it, on the scripted updater.
    void relaunchWith(QStringList arguments)
    {
        // Assigning a new unique_ptr destroys the previous delegate, so only the latest launch's
        // wiring stays alive; exit statuses are collected instead of ending the test process.
        delegate = std::make_unique<AppDelegate>(
            SpaceEngine::shared(), Settings::shared(), Accessibility::shared(),
            AppDelegate::Options{.arguments = std::move(arguments),
                                 .updates = &updates,
                                 .exit = [this](int status) { exits.push_back(status); }});
    }

    // Models one full feed round trip: a check is started, then the loader replies 200 with a feed
    // naming the given version.
    void offer(const QString& version)
    {
        updates.check();
        loader.answer(200, makerFeedBytes(makerFeed(version)));
    }

    // Declared before updates because members initialize in declaration order, and updates is
    // built with a reference to the loader.
    ScriptedLoader loader;
    Updates updates{Settings::shared(), loader};
    // Each status the delegate passes to its exit callback, in call order; empty when nothing
    // exited.
    std::vector<int> exits;
};

} // namespace

// --- the update announcement ---

TEST_F(AppUpdatesTest, ThePopoverNoticeFollowsTheOfferAndOpensTheAboutPage)
{
    delegate->launch();
    delegate->togglePopover();
    ASSERT_TRUE(delegate->popover()->isShown());
    MenuPopoverView& view = *delegate->popover()->view();
    const auto titles = [&] {
        // Pending clock work runs first, so queued notice changes are in place before the titles
        // are read.
        clock().runPending();
        QStringList seen;
        for (const PopoverNotice* notice : view.notices())
            seen.append(notice->title());
        return seen;
    };
    const QString updateTitle = QStringLiteral("Tessaroom 1.3 is out");
    EXPECT_FALSE(titles().contains(updateTitle));
    // Offered, skipped, offered again and then gone with a check that finds
    // nothing newer: all while the popover stays open.
    offer(QStringLiteral("1.3"));
    EXPECT_TRUE(titles().contains(updateTitle));
    // Skipping withdraws the 1.3 notice at once, without a new check.
    updates.skip();
    EXPECT_FALSE(titles().contains(updateTitle));
    offer(QStringLiteral("1.4"));
    EXPECT_TRUE(titles().contains(QStringLiteral("Tessaroom 1.4 is out")));
    // 1.2 equals the running version, so this check finds nothing newer and the 1.4 notice goes
    // away.
    offer(QStringLiteral("1.2"));
    EXPECT_FALSE(titles().contains(QStringLiteral("Tessaroom 1.4 is out")));

    offer(QStringLiteral("1.4"));
    EXPECT_TRUE(titles().contains(QStringLiteral("Tessaroom 1.4 is out")));
    const QList<PopoverNotice*> notices = view.notices();
    const auto card = std::find_if(notices.begin(), notices.end(), [](const PopoverNotice* notice) {
        return notice->title() == QStringLiteral("Tessaroom 1.4 is out");
    });
    ASSERT_NE(card, notices.end());
    EXPECT_EQ((*card)->body(), QStringLiteral("Released 7 March 2026. What's new and the download are in Settings."));
    (*card)->trigger();
    clock().runPending();
    EXPECT_FALSE(delegate->popover()->isShown());
    ASSERT_TRUE(delegate->settingsWindow());
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
    EXPECT_EQ(delegate->settingsModel().page(), SettingsPage::about);
}

TEST_F(AppUpdatesTest, AnOfferIsAnnouncedOnceAndRemembered)
{
    delegate->launch();
    offer(QStringLiteral("1.3"));
    ASSERT_TRUE(lastToast().has_value());
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("Tessaroom 1.3 is out. Get it from the menu bar tile."));
    EXPECT_EQ(lastToast()->symbol, QStringLiteral("arrow.down.circle.fill"));
    // The recorded version is what keeps the next launch from toasting the same release again.
    EXPECT_EQ(settings.updateAnnounced(), QStringLiteral("1.3"));

    // The next launch is told about the same version again: no toast.
    relaunchWith({});
    delegate->launch();
    EXPECT_FALSE(lastToast().has_value());
    offer(QStringLiteral("1.4"));
    ASSERT_TRUE(lastToast().has_value());
    EXPECT_EQ(lastToast()->text.written(), QStringLiteral("Tessaroom 1.4 is out. Get it from the menu bar tile."));
}

TEST_F(AppUpdatesTest, TheUpdaterRelaunchesThroughTheDelegate)
{
    // The relaunch hook is empty until launch installs it.
    EXPECT_FALSE(updates.relaunch);
    delegate->launch();
    ASSERT_TRUE(updates.relaunch);
    updates.relaunch(QStringLiteral("/Applications/Tessaroom.app"));
    // Exactly one detached start is expected, and its arguments carry the app path passed to the
    // hook.
    ASSERT_EQ(platform::host::detachedStarts().size(), 1u);
    EXPECT_TRUE(platform::host::detachedStarts()[0].arguments.join(QLatin1Char(' ')).contains(QStringLiteral("/Applications/Tessaroom.app")));
}

TEST_F(AppUpdatesTest, ALaunchRemovesWhatAnEndedInstallLeft)
{
    // The folder name holds the effective user id, the id of a process that has ended, and an
    // uppercase UUID; the ended process is what marks the folder as left behind.
    const qint64 pid = TestProcesses::endedProcessId();
    const QString temporary = home() + QStringLiteral("/tmp");
    const QString unpacked = temporary + QStringLiteral("/Tessaroom-mount-%1-%2-%3/Tessaroom.app")
                                             .arg(::geteuid())
                                             .arg(pid)
                                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    ASSERT_TRUE(QDir().mkpath(unpacked));
    // TMPDIR points the launch's cleanup at the test's temporary folder and is unset afterwards,
    // so later tests use the default.
    qputenv("TMPDIR", temporary.toUtf8());
    delegate->launch();
    clock().runPending();
    qunsetenv("TMPDIR");
    EXPECT_TRUE(QDir(temporary).isEmpty());
    // The log names the mount folder, the parent of Tessaroom.app, because the whole folder is
    // removed.
    EXPECT_TRUE(updatesLog().contains(QStringLiteral("removed %1, left by an earlier install").arg(QFileInfo(unpacked).path())));
}

// --- command-line modes through the launch ---

TEST_F(AppUpdatesTest, AnEarlyModeEndsTheLaunchBeforeTheUpdaterStarts)
{
    // An early-mode argument makes the launch end before the updater is wired, so the relaunch
    // hook stays empty.
    relaunchWith({QStringLiteral("tessaroom"), QStringLiteral("--check-update")});
    delegate->launch();
    EXPECT_EQ(delegate->launchEnd(), AppDelegate::LaunchEnd::earlyMode);
    EXPECT_FALSE(updates.relaunch);
    // The answer still completes the check and exits with status 0, but no toast follows.
    loader.answer(200, makerFeedBytes(makerFeed(QStringLiteral("1.3"))));
    EXPECT_EQ(exits, std::vector<int>{0});
    // The check's offer is not announced: the launch never subscribed.
    EXPECT_FALSE(lastToast().has_value());
}

TEST_F(AppUpdatesTest, DiagnoseThroughTheLaunchExitsZero)
{
    // The diagnose mode ends the launch the same way and exits with status 0.
    relaunchWith({QStringLiteral("tessaroom"), QStringLiteral("--diagnose")});
    delegate->launch();
    EXPECT_EQ(delegate->launchEnd(), AppDelegate::LaunchEnd::earlyMode);
    EXPECT_EQ(exits, std::vector<int>{0});
}
